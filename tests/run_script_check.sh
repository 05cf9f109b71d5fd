#!/usr/bin/env bash
# scripts/run without options sets up, builds and starts the demo and says so first, with how to
# sign in; with --service it builds and starts the production build. Checked through its dry run,
# which runs nothing and names each step.
set -uo pipefail
root=$1
failed=0

# arguments | first line must hold | a later line must be exactly | no line may hold
cases=(
    "|Tavrin demo:|scripts/setup|build/host/tavrin"
    "|Tavrin demo:|cmake --preset fake-service|-B build "
    "|Tavrin demo:|cmake --build build-fake -j $(nproc) --target tavrin fake-service|run-demo.sh"
    "|Tavrin demo:|  build-fake/tools/fake-service --port 8443 --ca-out build-fake/fake-service-ca.pem &|exec "
    "|Tavrin demo:|  build-fake/host/tavrin|--service --"
    "--profile-incomplete|any password but \"wrong\"|  build-fake/tools/fake-service --port 8443 --ca-out build-fake/fake-service-ca.pem --profile-incomplete &|cmake -S"
    "--service|real service|exec build/host/tavrin|run-demo.sh"
    "--service --help|own home|exec build/host/tavrin --help|fake-service"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r arguments first line absent <<<"$entry"
    # shellcheck disable=SC2086
    output=$(cd /tmp && TAVRIN_BUILD_DIR= bash "$root/scripts/run" --dry-run $arguments) || {
        echo "FAIL [$arguments]: the dry run failed"; failed=1; continue; }
    head -n1 <<<"$output" | grep -qF -- "$first" \
        || { echo "FAIL [$arguments]: first line lacks '$first':"; echo "$output"; failed=1; }
    tail -n +2 <<<"$output" | grep -qxF -- "$line" \
        || { echo "FAIL [$arguments]: no line '$line':"; echo "$output"; failed=1; }
    if grep -qF -- "$absent" <<<"$output"; then
        echo "FAIL [$arguments]: '$absent' appears:"; echo "$output"; failed=1
    fi
done
# The demo's first line also names the other command, so the production build is one step away.
demo=$(bash "$root/scripts/run" --dry-run)
head -n1 <<<"$demo" | grep -qF -- "scripts/run --service" \
    || { echo "FAIL: the demo's first line does not name scripts/run --service"; failed=1; }
[ $failed = 0 ] && echo "PASS"
exit $failed
