#!/bin/sh
# Installs the build into a scratch prefix, makes the prefix read-only and starts the installed
# game from another folder: the campaign, then --map on a source in a writable folder, then bad
# arguments; a game started with --map leaves the campaign's progress file alone. Tests run as
# root, where permissions stop no write, so the prefix is compared with a listing (paths, sizes,
# modification times) taken before the runs.
# Usage: installed_game_test.sh BUILD_DIR
set -u
build=$1
scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

listing() {
    find "$prefix" -printf '%p %s %T@ %m\n' | sort
}

# Runs the installed game from $scratch/elsewhere for a few frames; output in $scratch/$1.log.
run_game() {
    name=$1
    shift
    (cd "$scratch/elsewhere" &&
        HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data VORN_TEST_QUIT_AFTER_FRAMES=20 \
            "$prefix/bin/Vorn" "$@") >"$scratch/$name.log" 2>&1
}

expect_in_log() {
    grep -q -- "$2" "$scratch/$1.log" || fail "$1: the log lacks \"$2\""
}

expect_not_in_log() {
    if grep -q -- "$2" "$scratch/$1.log"; then fail "$1: the log has \"$2\""; fi
}

if [ -z "${DISPLAY:-}" ]; then
    echo "SKIP: no display (run under xvfb-run)"
    exit 0
fi

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 || {
    cat "$scratch/install.log"
    echo "FAIL: cmake --install"
    exit 1
}
for installed in bin/Vorn share/vorn/assets/Game.ini share/vorn/assets/maps/start.bsp libexec/vorn/qbsp \
    libexec/vorn/vis libexec/vorn/light libexec/vorn/bspinfo share/applications/vorn.desktop \
    share/icons/hicolor/32x32/apps/vorn.png; do
    [ -e "$prefix/$installed" ] || fail "not installed: $installed"
done

grep -qx "Exec=\"$prefix/bin/Vorn\"" "$prefix/share/applications/vorn.desktop" ||
    fail "the desktop entry does not start the installed game"
grep -qx "Icon=$prefix/share/icons/hicolor/32x32/apps/vorn.png" "$prefix/share/applications/vorn.desktop" ||
    fail "the desktop entry does not name the installed icon"

mkdir -p "$scratch/elsewhere" "$scratch/home" "$scratch/config" "$scratch/maps"
cp "$prefix/share/vorn/assets/maps/depot.map" "$prefix/share/vorn/assets/maps/start.wad" "$scratch/maps/"
chmod -R a-w "$prefix"
listing >"$scratch/before.txt"
# Campaign progress of a later format: the main menu refuses it, and no run may replace it.
mkdir -p "$scratch/data/vorn/saves"
printf 'vorn campaign 99\nmap depot.bsp\nkit none\nend\n' >"$scratch/data/vorn/saves/campaign.sav"
cp "$scratch/data/vorn/saves/campaign.sav" "$scratch/progress_before.sav"

# The campaign: the main menu over the start-up map, played from its compiled file.
run_game campaign || fail "campaign: exit status $?"
expect_in_log campaign "Engine startup complete!"
expect_not_in_log campaign "Error loading ini file"
expect_not_in_log campaign "loading map"
expect_not_in_log campaign "map compiled"
expect_in_log campaign "Creating main menu"
expect_in_log campaign "cannot be continued: it was written in format 99"

# A source named on the command line, relative to the folder the game starts in.
(cd "$scratch/elsewhere" && ln -s ../maps maps)
run_game source --map maps/depot.map || fail "--map: exit status $?"
expect_in_log source "map compiled"
expect_not_in_log source "loading map"
expect_not_in_log source "Something went wrong"
# Straight into play: the level's own menu, never the main menu.
expect_in_log source "Creating in game menu"
expect_not_in_log source "Creating main menu"
[ -f "$scratch/maps/depot.bsp" ] || fail "--map: no depot.bsp beside its source"

# One of the game's own maps by its absolute path: played from its compiled file, as named
# from the game's folder.
run_game own --map "$prefix/share/vorn/assets/maps/yard.map" || fail "--map on an installed map: exit status $?"
expect_in_log own "Loaded resource: \[assets/maps/yard.bsp\]"
expect_not_in_log own "map compiled"

# Bad arguments: a usage message and status 2; a missing map: an error, no crash.
run_game unknown --fly
[ $? -eq 2 ] || fail "an unknown argument does not give status 2"
expect_in_log unknown "usage:"
run_game missing --map maps/nowhere.map
[ $? -eq 1 ] || fail "a missing map does not give status 1"
expect_in_log missing "does not exist"
run_game not_a_map --map "$prefix/share/vorn/assets/Game.ini"
[ $? -eq 1 ] || fail "a file that is no map does not give status 1"
expect_in_log not_a_map "is not a map source"

# A game started on a map keeps no progress: the levels played with --map left the file alone.
cmp -s "$scratch/progress_before.sav" "$scratch/data/vorn/saves/campaign.sav" ||
    fail "a run replaced the campaign progress file"
expect_not_in_log own "cannot be continued"

listing >"$scratch/after.txt"
diff "$scratch/before.txt" "$scratch/after.txt" >"$scratch/changes.txt" || {
    echo "The installed game changed its prefix:"
    cat "$scratch/changes.txt"
    fail "files under the prefix changed"
}

if [ "$failures" -ne 0 ]; then
    for log in "$scratch"/*.log; do
        echo "--- $log"
        tail -40 "$log"
    done
    exit 1
fi
echo "installed game: all checks passed"
