#!/usr/bin/env bash
# The renderer's, the engine's and the desktop program's suites, built with the thread sanitizer in
# the given build folder, on 2, 3 and 8 threads. LLVM's OpenMP runtime tells the sanitizer of its
# barriers and locks through its archer tool; the libraries not built with the sanitizer (Qt, the
# runtime itself) are not looked into. A race ends the suite with an error.
set -euo pipefail
build_dir=$(cd "$1" && pwd)
archer=$(ls /usr/lib/llvm-*/lib/libarcher.so | sort -V | tail -n 1)
export OMP_TOOL_LIBRARIES=$archer
export TSAN_OPTIONS="halt_on_error=1 ignore_noninstrumented_modules=1 second_deadlock_stack=1"
export QT_QPA_PLATFORM=offscreen
# The random views are many times slower under the sanitizer: a few of them.
export KESTAL_RANDOM_VIEWS=6
suites=("$build_dir/tests/render_tests" "$build_dir/tests/engine_tests")
suites+=("$build_dir"/frontend/frontend_*_test)
# Qt starts a child program with clone(), after which this sanitizer's runtime stops the child:
# the functions of the start-up suite that run the program itself are left to the other builds.
start_up_functions=()
while read -r name; do
    [ "$name" = "unattendedDrawingByTheProgram()" ] || start_up_functions+=("${name%()}")
done < <(cd "$build_dir/frontend" && ./frontend_start_up_test -functions 2>/dev/null | grep '()$')
arguments_of() {
    case "$(basename "$1")" in
    frontend_start_up_test) echo "${start_up_functions[*]}" ;;
    *) echo "" ;;
    esac
}
failed=0
for threads in 2 3 8; do
    pids=()
    for suite in "${suites[@]}"; do
        # shellcheck disable=SC2046
        (cd "$(dirname "$suite")" &&
            KESTAL_THREADS=$threads "./$(basename "$suite")" $(arguments_of "$suite") >"$suite.tsan-$threads.log" 2>&1) &
        pids+=($!)
    done
    for i in "${!pids[@]}"; do
        if ! wait "${pids[$i]}"; then
            echo "thread sanitizer: ${suites[$i]} failed on $threads threads:"
            tail -n 60 "${suites[$i]}.tsan-$threads.log"
            failed=1
        fi
    done
done
exit $failed
