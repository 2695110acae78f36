// Prints the library's own reading of an SGML document as lines, for the
// comparison with an XML parser's reading of trexl's output:
//   (NAME            start of an element
//   ANAME VALUE      each attribute that has a value, in definition order
//   -TEXT            character data, runs joined, line ends as "\n"
//   )NAME            end of an element
#include "config.h"
#include "ParserApp.h"
#include "ErrorCountEventHandler.h"
#include "Event.h"
#include "Attribute.h"
#include "Text.h"

#include <cstdio>
#include <string>

using namespace OpenSP;

static void appendUtf8(std::string &out, Char c)
{
  if (c == 13 || c == 10) {
    out += "\\n";
    return;
  }
  if (c == '\\') {
    out += "\\\\";
    return;
  }
  if (c < 0x80)
    out += char(c);
  else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  }
  else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
  else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

static std::string utf8(const Char *s, size_t n)
{
  std::string out;
  for (size_t i = 0; i < n; i++)
    appendUtf8(out, s[i]);
  return out;
}

class TreeHandler : public ErrorCountEventHandler {
public:
  explicit TreeHandler(CmdLineApp *app) : app_(app) { }
  ~TreeHandler() { flushText(); }
  void message(MessageEvent *event)
  {
    app_->dispatchMessage(event->message());
    ErrorCountEventHandler::message(event);
  }
  void data(DataEvent *event)
  {
    text_ += utf8(event->data(), event->dataLength());
    delete event;
  }
  // SDATA text between the bytes 1 and 2, so that the check can tell it
  // from the text around it.
  void sdataEntity(SdataEntityEvent *event)
  {
    text_ += "\1" + utf8(event->data(), event->dataLength()) + "\2";
    delete event;
  }
  void startElement(StartElementEvent *event)
  {
    flushText();
    const StringC &name = event->name();
    printf("(%s\n", utf8(name.data(), name.size()).c_str());
    const AttributeList &atts = event->attributes();
    for (size_t i = 0; i < atts.size(); i++) {
      const AttributeValue *value = atts.value(i);
      if (!value)
        continue;
      const Text *text;
      const StringC *string;
      AttributeValue::Type type = value->info(text, string);
      if (type == AttributeValue::implied)
        continue;
      std::string v;
      if (type == AttributeValue::cdata) {
        TextIter iter(*text);
        TextItem::Type itemType;
        const Char *p;
        size_t length;
        const Location *loc;
        while (iter.next(itemType, p, length, loc))
          if (itemType == TextItem::data || itemType == TextItem::cdata)
            v += utf8(p, length);
          else if (itemType == TextItem::sdata)
            v += "\1" + utf8(p, length) + "\2";
      }
      else
        v = utf8(string->data(), string->size());
      printf("A%s %s\n", utf8(atts.name(i).data(), atts.name(i).size()).c_str(), v.c_str());
    }
    delete event;
  }
  void endElement(EndElementEvent *event)
  {
    flushText();
    printf(")%s\n", utf8(event->name().data(), event->name().size()).c_str());
    delete event;
  }
private:
  void flushText()
  {
    if (!text_.empty())
      printf("-%s\n", text_.c_str());
    text_.clear();
  }
  CmdLineApp *app_;
  std::string text_;
};

class TreeApp : public ParserApp {
public:
  TreeApp() : ParserApp("unicode") { }
  ErrorCountEventHandler *makeEventHandler() { return new TreeHandler(this); }
};

int main(int argc, char **argv)
{
  TreeApp app;
  return app.run(argc, argv);
}
