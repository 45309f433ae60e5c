# wine-prefix.sh -- sourced by the top-level scripts: every Wine program of a run uses one
# prefix. A WINEPREFIX the caller set is used as it is; otherwise the run gets a private
# prefix under build/, warmed once and kept for later runs, so that nothing it starts or
# ends touches the Wine programs of anyone else on the machine.
if [ -n "${WINEPREFIX:-}" ]; then
    qv_own_wine_prefix=0
else
    export WINEPREFIX="$PWD/build/wine-prefix"
    qv_own_wine_prefix=1
fi
mkdir -p "$(dirname "$WINEPREFIX")"

# Ends the wineserver of the run's own prefix (and only that one); a prefix the caller
# named is left to the caller.
qv_end_own_wineserver() {
    if [ "$qv_own_wine_prefix" = 1 ] && command -v wineserver >/dev/null 2>&1; then
        WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true
    fi
}
