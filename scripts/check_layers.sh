#!/usr/bin/env bash
# Includes point one way: platform <- core <- formats <- run <- settings <- ui <- app.
# Fails, listing each offending line, when a file under src/ includes a header
# of a higher layer (or of a folder that is no layer). The layer of a file and
# of a header is the folder under src/ that holds it.
set -euo pipefail
cd "$(dirname "$0")/.."
grep -rnE --include='*.h' --include='*.cc' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src |
    awk -v order="platform core formats run settings ui app" '
        BEGIN { n = split(order, names, " "); for (i = 1; i <= n; ++i) rank[names[i]] = i }
        {
            split($0, parts, ":")
            file = parts[1]
            split(file, f, "/")
            header = $0
            sub(/^[^"]*"/, "", header)
            sub(/".*$/, "", header)
            split(header, h, "/")
            if (!(h[1] in rank)) next  # a header beside the file, or no layer of ours
            if (!(f[2] in rank) || rank[h[1]] > rank[f[2]]) {
                print "layer check: " parts[1] ":" parts[2] ": " f[2] " includes \"" header "\""
                bad = 1
            }
        }
        END {
            if (bad) {
                print "layer check: includes must point one way: " order " (each may include only itself and those before it)"
                exit 1
            }
        }'
