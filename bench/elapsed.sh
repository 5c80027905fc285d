# Sourced by the bench scripts. elapsed COMMAND...: runs it and prints its wall time in seconds
# on stderr.
elapsed() {
    local start end
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    echo "$(echo "$end - $start" | bc)" >&2
}
