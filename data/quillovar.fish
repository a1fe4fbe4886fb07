# fish completion for quillovar(1)

# Switches are offered until a "--" ends them.
function __quillovar_switches_allowed
    not contains -- -- (commandline -opc)
end

# Invoices: plain XML and signed envelopes, in either letter case, and the
# folders that may hold them.
function __quillovar_invoices
    set -l token (commandline -ct)
    complete -C"__fish_command_without_completions $token" |
        string match -ri -- '^.*(?:\.xml|\.p7m|/)$'
end

complete -c quillovar -f -a '(__quillovar_invoices)'

# Each switch in the Windows tool's form (/a) and the Linux form (-a).
set -l __quillovar_switch_help \
    a 'apre alla fine il file .xml (con /v la pagina) con il programma predefinito' \
    s 'sposta prima la fattura nella cartella Destinazione' \
    r 'rinomina il file .xml e la cartella con fornitore, data e numero' \
    v 'scrive accanto al file .xml una pagina HTML leggibile'
for i in 1 3 5 7
    set -l letter $__quillovar_switch_help[$i]
    set -l help $__quillovar_switch_help[(math $i + 1)]
    complete -c quillovar -n __quillovar_switches_allowed -a /$letter -d $help
    complete -c quillovar -n __quillovar_switches_allowed -s $letter -d $help
end

complete -c quillovar -n __quillovar_switches_allowed -l help -d 'mostra l\'aiuto'
complete -c quillovar -n __quillovar_switches_allowed -l version -d 'mostra la versione'
complete -c quillovar -n __quillovar_switches_allowed -l json -d 'scrive l\'esito in JSON al posto dei messaggi'
