#!/usr/bin/env bash
# Puts the sample stock reference tables (sample/reference) into data folder $1
# when it has no STOCKS.DBF yet and varnholt.conf names no reference_folder,
# so that a first `make run` has stocks to work with. Files already there stay.
set -euo pipefail
data=$1
here=$(cd "$(dirname "$0")/.." && pwd)
conf=${XDG_CONFIG_HOME:-$HOME/.config}/varnholt/varnholt.conf

# The name lookup of the program ignores case: so does this one.
has_file() { [[ -n $(find "$1" -maxdepth 1 -iname "$2" -print -quit 2>/dev/null) ]]; }

# The value of the last reference_folder line, comments dropped.
reference_folder() {
  [[ -r "$conf" ]] || return 0
  sed -e 's/^#.*//' -e 's/[[:space:]]#.*//' "$conf" |
    awk -F= '{ key = $1; gsub(/^[ \t]+|[ \t]+$/, "", key)
               if (key == "reference_folder" && NF > 1) {
                 value = substr($0, index($0, "=") + 1); gsub(/^[ \t]+|[ \t]+$/, "", value); last = value } }
             END { print last }'
}

has_file "$data" STOCKS.DBF && exit 0
[[ -z $(reference_folder) ]] || exit 0
mkdir -p "$data/INSTALL"
has_file "$data/INSTALL" TACCs.dbf || cp "$here/sample/reference/INSTALL/TACCs.dbf" "$data/INSTALL/"
has_file "$data" SPCRef.dbs || cp "$here/sample/reference/SPCRef.dbs" "$data/"
echo "Sample stock reference tables put into $data (see sample/README.md)"
