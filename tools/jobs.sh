# Sourced by the build scripts: siren_jobs prints how many build and test jobs to run.
# SIREN_JOBS=N asks for N (on a shared machine); unset or empty, one per processor. Either way at
# most 12. Anything but a whole number above 0 is refused with a message (status 1).
siren_jobs() {
    local jobs=${SIREN_JOBS:-$(nproc)}
    if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
        echo "SIREN_JOBS must be a whole number of jobs above 0, not '$jobs'" >&2
        return 1
    fi
    [ "${#jobs}" -gt 2 ] || [ "$jobs" -gt 12 ] && jobs=12
    echo "$jobs"
}
