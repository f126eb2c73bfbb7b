#!/usr/bin/env bash
# Installs the level editor's game configuration (tools/trenchbroom/Vorn) into TrenchBroom's folder
# of added games, with the compilation and launch profiles pointing at this checkout's map tools and
# game (or at the ones given). Files already there that differ from the new ones are kept beside
# them as <file>.bak-<time>, so that profiles edited in the editor are never lost.
#
#   bash scripts/install-trenchbroom.sh [--dest DIR] [--build DIR] [--game PATH] [--tools DIR]
#
#   --dest DIR    the editor's games folder; the files go to DIR/Vorn (default: the first of
#                 $XDG_DATA_HOME/TrenchBroom/games and ~/.local/share/TrenchBroom/games whose
#                 TrenchBroom folder exists, else ~/.TrenchBroom/games)
#   --build DIR   this checkout's build folder, where the game is found (default: build)
#   --game PATH   the game's executable (default: <build>/Vorn/Vorn); for an installed game, its path
#   --tools DIR   the folder of qbsp, vis and light (default: tools/map_compiler); a missing vis
#                 leaves the vis step out of the compilation profiles
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source_dir="$root/tools/trenchbroom/Vorn"

fail() {
  echo "install-trenchbroom: error: $*" >&2
  exit 1
}

dest="" build="$root/build" game="" tools="$root/tools/map_compiler"
while [ $# -gt 0 ]; do
  case "$1" in
    --dest|--build|--game|--tools)
      [ $# -ge 2 ] && [ -n "$2" ] || fail "$1 needs a value"
      case "$1" in
        --dest) dest="$2" ;;
        --build) build="$2" ;;
        --game) game="$2" ;;
        --tools) tools="$2" ;;
      esac
      shift 2 ;;
    -h|--help)
      sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
      exit 0 ;;
    *) fail "unknown argument '$1' (see --help)" ;;
  esac
done

if [ -z "$dest" ]; then
  data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
  if [ -d "$data_home/TrenchBroom" ]; then dest="$data_home/TrenchBroom/games"
  elif [ -d "$HOME/.local/share/TrenchBroom" ]; then dest="$HOME/.local/share/TrenchBroom/games"
  else dest="$HOME/.TrenchBroom/games"
  fi
fi
[ -n "$game" ] || game="$build/Vorn/Vorn"

# An absolute path to an executable file, or an error naming what is missing.
executable() {
  local what="$1" path="$2"
  [ -f "$path" ] && [ -x "$path" ] || fail "$what not found or not executable: $path (build the project first, or pass its path)"
  case "$path" in *[[:cntrl:]]*) fail "$what: a path with control characters cannot be written into the profiles" ;; esac
  readlink -f -- "$path"
}

game_path="$(executable "the game" "$game")"
qbsp_path="$(executable qbsp "$tools/qbsp")"
light_path="$(executable light "$tools/light")"
vis_path=""
if [ -f "$tools/vis" ] && [ -x "$tools/vis" ]; then
  vis_path="$(executable vis "$tools/vis")"
else
  echo "install-trenchbroom: warning: no vis in $tools: the compilation profiles leave the vis step out" >&2
fi

# A path as the replacement text of a sed substitution inside a JSON string.
json_sed_text() {
  local s="$1"
  s="${s//\\/\\\\}"
  s="${s//\"/\\\"}"
  s="${s//\\/\\\\}"
  s="${s//&/\\&}"
  s="${s//|/\\|}"
  printf '%s' "$s"
}

staging="$(mktemp -d)"
trap 'rm -rf "$staging"' EXIT
cp "$source_dir/GameConfig.cfg" "$source_dir/Vorn.fgd" "$source_dir/Icon.png" "$staging/"

vis_step='/"\${vis}"/d'
[ -z "$vis_path" ] || vis_step="s|\\\${vis}|$(json_sed_text "$vis_path")|g"
sed -e "s|\\\${qbsp}|$(json_sed_text "$qbsp_path")|g" \
    -e "s|\\\${light}|$(json_sed_text "$light_path")|g" \
    -e "$vis_step" \
    "$source_dir/CompilationProfiles.cfg" > "$staging/CompilationProfiles.cfg"
sed -e "s|\"path\": \"[^\"]*\"|\"path\": \"$(json_sed_text "$game_path")\"|" \
    "$source_dir/GameEngineProfiles.cfg" > "$staging/GameEngineProfiles.cfg"

target="$dest/Vorn"
mkdir -p "$target" || fail "cannot create $target"
stamp="$(date +%Y%m%d-%H%M%S)"
for file in "$staging"/*; do
  name="$(basename "$file")"
  if [ -f "$target/$name" ] && ! cmp -s "$file" "$target/$name"; then
    backup="$name.bak-$stamp" n=1
    while [ -e "$target/$backup" ]; do backup="$name.bak-$stamp-$((n++))"; done
    cp -p "$target/$name" "$target/$backup"
    echo "install-trenchbroom: kept the previous $name as $backup"
  fi
  cp "$file" "$target/$name"
done
echo "install-trenchbroom: installed the Vorn game configuration in $target"
echo "  game:  $game_path"
echo "  tools: $qbsp_path, ${vis_path:-(no vis)}, $light_path"
