# bash completion for trexl
_trexl()
{
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  local keywords="nl-in-tag id notation ndata cdata comment lower pi-escape empty
    attlist report-entities report-input-sources expand-external expand-internal
    internal-decl external-decl sdata-as-pis sdata-as-chars preserve-case overwrite overwrite-edited merge
    write-outside-outdir elements xinclude xhtml layout default-attributes"
  case $prev in
    -x|--xml-output-option)
      local all=help k
      for k in $keywords; do all="$all $k no-$k"; done
      COMPREPLY=($(compgen -W "$all" -- "$cur"))
      return ;;
    -d|--entity_output_location|--entity-output-location|-D|--directory)
      COMPREPLY=($(compgen -d -- "$cur"))
      return ;;
    -l|--dtd_location|--dtd-location|-s|--sdata-chars|-o|--output|-t|--write-dtd|-c|--catalog|-f|--error-file)
      COMPREPLY=($(compgen -f -- "$cur"))
      return ;;
    -m|--max-expansion)
      COMPREPLY=($(compgen -W "0 10 100 1000 100,1048576 100,0" -- "$cur"))
      return ;;
    -b|--encoding)
      COMPREPLY=($(compgen -W "UTF-8 ISO-8859-1 ISO-8859-15 UTF-16 US-ASCII windows-1252" -- "$cur"))
      return ;;
    -I|--input-encoding)
      COMPREPLY=($(compgen -W "UTF-8 ISO-8859-1 ISO-8859-2 ISO-8859-13 ISO-8859-15 UTF-16
        windows-1250 windows-1251 windows-1252 KOI8-R TIS-620 EUC-JP Shift_JIS Big5" -- "$cur"))
      return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "-x -d -l -p -s -o -t -m -I -b -c -D -R -w -E -f -v -h -C -a -A -e -g -n -i" -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -o filenames -F _trexl trexl
