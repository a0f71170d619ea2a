#!/usr/bin/env bash
# The Windows artefacts, cross-built with mingw-w64 and run under wine:
#
#   1. cross-builds them (CMake preset "mingw", build-mingw/);
#   2. checks that tonbank.mxe64 is a PE32+ DLL with a DllMain whose export
#      table holds `main` and nothing else, that it imports MaxAPI.dll and
#      MaxAudio.dll by name, and that every binary needs no DLL but the
#      system's and ours;
#   3. checks the sound-file commands of a build without libsndfile: they
#      refuse what the build cannot read or write with status 2 and a reason
#      (formats other than WAV, or every sound file in a build without any);
#   4. runs the unit tests (GoogleTest, built from Debian's googletest
#      sources for the target) under wine through CTest;
#   5. runs every end-to-end script tests/e2e/*.tb and every example
#      examples/*.tb with tonbank-run.exe under wine and with the Linux
#      tonbank-run, each in a directory of its own, and compares standard
#      output, standard error, exit status and the files the script writes
#      (WAV files by format and samples): they must be identical, but for
#      what belongs to the platform (see below).
#      Scripts that use sound files are left out when the build has none.
#
# Usage: tests/windows/run_wine_e2e.sh [--no-build] [--bin DIR] [--linux-runner PATH]
#   --no-build      use the binaries as they are
#   --bin           where the Windows binaries are (default build-mingw/bin)
#   --linux-runner  the Linux tonbank-run to compare with (default
#                   build/bin/tonbank-run, built with the default preset when
#                   it is missing); with --linux-runner none the committed
#                   transcripts (NAME.out, NAME.err, "# expect-exit") are the
#                   reference instead.
# Needs g++-mingw-w64-x86-64, wine64, googletest and perl.  Exit status 0
# when everything matched, 1 otherwise.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build=1
bin="$here/build-mingw/bin"
linux_runner=""
while [ $# -gt 0 ]; do
    case "$1" in
        --no-build) build=0 ;;
        --bin) shift; bin="$(cd "${1:?--bin needs a directory}" && pwd)" ;;
        --linux-runner) shift; linux_runner="${1:?--linux-runner needs a path}" ;;
        *) echo "usage: $0 [--no-build] [--bin DIR] [--linux-runner PATH|none]" >&2; exit 2 ;;
    esac
    shift
done

objdump=x86_64-w64-mingw32-objdump
nm=x86_64-w64-mingw32-nm

# Headless wine: no debug channels, no display, no prompts to install the
# .NET or HTML runtimes when the prefix is made on the first start.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine=""
for w in wine64 /usr/lib/wine/wine64 wine; do
    if command -v "$w" >/dev/null 2>&1; then wine="$(command -v "$w")"; break; fi
done
[ -n "$wine" ] || { echo "run_wine_e2e: wine64 not found" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok:   $*"; }

# The first start makes the wine prefix (~/.wine unless WINEPREFIX says
# otherwise); done once here, before the build runs test programs to list
# their tests, so that no two starts make it at the same time.
"$wine" cmd.exe /c exit 0 >/dev/null 2>&1 || true

if [ "$build" = 1 ]; then
    echo "== cross build (preset mingw)"
    cmake --preset mingw -S "$here" >/dev/null
    cmake --build --preset mingw
fi
for f in tonbank.mxe64 MaxAPI.dll MaxAudio.dll tonbank-run.exe; do
    [ -f "$bin/$f" ] || { echo "run_wine_e2e: $bin/$f was not built" >&2; exit 1; }
done

if [ -z "$linux_runner" ]; then
    linux_runner="$here/build/bin/tonbank-run"
    if [ ! -x "$linux_runner" ]; then
        echo "== native build for the reference transcripts (preset default)"
        cmake --preset default -S "$here" >/dev/null
        cmake --build --preset default --target tonbank-run
    fi
fi
[ "$linux_runner" = none ] || [ -x "$linux_runner" ] ||
    { echo "run_wine_e2e: no Linux runner at $linux_runner" >&2; exit 1; }

echo "== artefacts"
module="$bin/tonbank.mxe64"
headers="$("$objdump" -p "$module")"
if grep -q 'Magic[[:space:]]*020b[[:space:]]*(PE32+)' <<<"$headers" &&
   sed -n '/^Characteristics/,/^$/p' <<<"$headers" | grep -qx '[[:space:]]*DLL'; then
    pass "tonbank.mxe64 is a PE32+ DLL"
else
    fail "tonbank.mxe64 is not a PE32+ DLL"
fi
# Names in the export table: the lines "[ N] name" after the name table.
exports="$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" |
           sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p')"
if [ "$exports" = "main" ]; then
    pass "tonbank.mxe64 exports main and nothing else"
else
    fail "tonbank.mxe64 exports: $(echo $exports)"
fi
if grep -q ' T DllMain$' <<<"$("$nm" "$module")"; then
    pass "tonbank.mxe64 has a DllMain"
else
    fail "tonbank.mxe64 has no DllMain"
fi
imports="$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")"
for dll in MaxAPI.dll MaxAudio.dll; do
    if grep -qx "$dll" <<<"$imports"; then
        pass "tonbank.mxe64 imports $dll"
    else
        fail "tonbank.mxe64 does not import $dll"
    fi
done
# The names the module imports from each host library: every one is a
# function of the host's published interface (host/maxhost.h), and our DLL
# of that name exports it.
host_names_MaxAPI="setup alias addmess addbang addint addfloat addinx addftx
  newobject object_classname freeobject object_free intin floatin proxy_new
  proxy_getinlet outlet_new outlet_bang outlet_float outlet_anything
  lockout_set gensym typedmess object_method_typed object_method object_post
  object_error
  critical_new critical_free critical_enter critical_exit clock_new
  clock_delay clock_unset gettime sysmem_newptr sysmem_freeptr defer_low
  systhread_ismainthread"
host_names_MaxAudio="z_add_signalmethod z_dsp_setup z_dsp_free dsp_add64
  sys_getsr sys_getblksize buffer_ref_new buffer_ref_set buffer_ref_exists
  buffer_ref_getobject buffer_ref_notify buffer_locksamples
  buffer_unlocksamples buffer_getframecount buffer_getchannelcount
  buffer_getsamplerate buffer_setdirty"
# imported_from DLL: the names the module imports from DLL, one a line
imported_from() {
    sed -n "/^[[:space:]]*DLL Name: $1\$/,/^\$/p" <<<"$headers" |
        awk 'NR > 2 && NF >= 3 { print $3 }'
}
# exported_by FILE: the names in FILE's export table, one a line
exported_by() {
    "$objdump" -p "$1" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p'
}
for lib in MaxAPI MaxAudio; do
    allowed_var="host_names_$lib"
    allowed=" $(echo ${!allowed_var}) "
    exported="$(exported_by "$bin/$lib.dll")"
    bad=""
    n=0
    while read -r name; do
        [ -n "$name" ] || continue
        n=$((n + 1))
        case "$allowed" in *" $name "*) ;; *) bad="$bad $name(not the host's)"; continue ;; esac
        grep -qx "$name" <<<"$exported" || bad="$bad $name(not exported)"
    done < <(imported_from "$lib.dll")
    if [ -z "$bad" ] && [ "$n" -gt 0 ]; then
        pass "tonbank.mxe64 imports $n names of the host's from $lib.dll, all exported"
    else
        fail "tonbank.mxe64 imports from $lib.dll:$bad (of $n)"
    fi
done
# Every DLL a binary imports is a system DLL or one of ours beside it: the
# compiler's runtime is linked in, not needed at run time.
for f in tonbank.mxe64 MaxAPI.dll MaxAudio.dll tonbank-run.exe; do
    missing=""
    while read -r dll; do
        [ -n "$dll" ] || continue
        case "${dll,,}" in
            kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll|ws2_32.dll|api-ms-win-*) ;;
            *) [ -f "$bin/$dll" ] || missing="$missing $dll" ;;
        esac
    done < <("$objdump" -p "$bin/$f" | sed -n 's/^[[:space:]]*DLL Name: //p')
    if [ -z "$missing" ]; then
        pass "$f needs no DLL that is not there"
    else
        fail "$f imports DLLs that are not shipped:$missing"
    fi
done

# Runs the Windows runner in directory $1 with the remaining arguments;
# standard output, standard error and status go to $1/win.{out,err,rc}.
run_win() {
    local dir="$1"; shift
    run_in "$dir" "$dir/win" "$wine" "$bin/tonbank-run.exe" "$@"
}
# run_in DIR PREFIX COMMAND ...: runs COMMAND in DIR with no input; standard
# output, standard error and status go to PREFIX.out, .err and .rc.
# The input is $stdin_file when it is set.
stdin_file=""
run_in() {
    local dir="$1" prefix="$2"; shift 2
    (cd "$dir" && "$@" >"$prefix.out" 2>"$prefix.err" <"${stdin_file:-/dev/null}"
     echo $? >"$prefix.rc") || true
}

echo "== Max package"
# The cross build assembles the package folder tonbank/ and zips it: the
# zip holds exactly these files, and its module is the one just built.
zip="$(dirname "$bin")/package/tonbank.zip"
if [ -f "$zip" ]; then
    listing="$(cd "$work" && cmake -E tar tf "$zip" | grep -v '/$' | sort)"
    expected="$(printf '%s\n' \
        tonbank/docs/tbcapture~.maxref.xml tonbank/docs/tblooper~.maxref.xml \
        tonbank/docs/tbreader~.maxref.xml \
        tonbank/examples/tonbank-record-and-loop.maxpat \
        tonbank/examples/tonbank-scrub.maxpat \
        tonbank/externals/tonbank.mxe64 tonbank/extras/tonbank.maxpat \
        tonbank/help/tbcapture~.maxhelp tonbank/help/tblooper~.maxhelp \
        tonbank/help/tbreader~.maxhelp \
        tonbank/init/tonbank-objectmappings.txt tonbank/package-info.json \
        tonbank/LICENSE tonbank/README.md |
        sort)"
    if [ "$listing" = "$expected" ]; then
        pass "tonbank.zip holds the package's files"
    else
        fail "tonbank.zip holds: $(echo $listing)"
    fi
    mkdir -p "$work/unzip"
    (cd "$work/unzip" && cmake -E tar xf "$zip")
    # The zip's module is the one built, stripped: no debug sections, a
    # link to the debug information kept beside the build, and the same
    # code as the built module stripped here.
    packaged="$work/unzip/tonbank/externals/tonbank.mxe64"
    x86_64-w64-mingw32-objcopy --strip-debug --strip-unneeded \
        --remove-section=.gnu_debuglink "$packaged" "$work/packaged.stripped"
    x86_64-w64-mingw32-objcopy --strip-debug --strip-unneeded \
        "$module" "$work/built.stripped"
    if cmp -s "$work/packaged.stripped" "$work/built.stripped"; then
        pass "the package's module is the one built"
    else
        fail "the package's module differs from $module"
    fi
    if x86_64-w64-mingw32-objdump -h "$packaged" | grep -q ' \.debug_'; then
        fail "the package's module carries debug sections"
    elif ! x86_64-w64-mingw32-objdump -h "$packaged" | grep -q gnu_debuglink ||
         [ ! -s "$(dirname "$bin")/package/tonbank.mxe64.debug" ]; then
        fail "the package's module has no debug link to tonbank.mxe64.debug"
    else
        pass "the package's module is stripped ($(stat -c %s "$packaged") bytes), its debug information beside the build"
    fi
    # What the zip unpacks to is a package as the host reads it: the
    # package tests of the native build (package-info.json, the object
    # mapping, every patcher and reference page) run on the unzipped folder.
    pkgtest="$here/build/bin/test_package"
    if [ ! -x "$pkgtest" ]; then
        cmake --preset default -S "$here" >/dev/null
        cmake --build --preset default --target test_package >/dev/null
    fi
    if TONBANK_PACKAGE_DIR="$work/unzip/tonbank" "$pkgtest" --gtest_filter='Package.*' \
        >"$work/package-tests.log" 2>&1; then
        pass "the unzipped package passes the package tests"
    else
        fail "the unzipped package fails the package tests (see $work/package-tests.log)"
        tail -20 "$work/package-tests.log"
    fi
else
    fail "no package zip at $zip"
fi

echo "== tonbank-run.exe starts"
mkdir -p "$work/start"
run_win "$work/start" --help
if [ "$(cat "$work/start/win.rc")" = 0 ] && grep -q '^usage: tonbank-run' "$work/start/win.out"; then
    pass "tonbank-run.exe --help"
else
    fail "tonbank-run.exe --help (status $(cat "$work/start/win.rc"))"
    cat "$work/start/win.err"
fi

# A build without libsndfile either reads and writes WAV files itself or
# has no sound files at all; "--help" says which.
sound_files=wav
grep -q "no sound-file support" "$work/start/win.out" && sound_files=none
if [ "$sound_files" = none ]; then
    echo "== sound-file commands without sound-file support"
    expect_text="this build of tonbank-run has no sound-file support"
    cases='|load b sound.wav
buffer b 8|save b out.wav
buffer b 8;new r tbreader~ 1 b|tap r:0 out.wav
buffer b 8;new r tbreader~ 1 b|sig r file sound.wav'
else
    echo "== sound files other than WAV (a build without libsndfile)"
    expect_text="this build of tonbank-run writes only WAV files (.wav)"
    cases='buffer b 8|save b out.aiff
buffer b 8;new r tbreader~ 1 b|tap r:0 out.flac'
fi
# Each case: the lines before the command (separated by ";") and the command.
i=0
while IFS='|' read -r setup cmd; do
    i=$((i + 1))
    d="$work/nosnd$i"
    mkdir -p "$d"
    lines=()
    [ -z "$setup" ] || IFS=';' read -r -a lines <<<"$setup"
    { for l in "${lines[@]}"; do echo "$l"; done
      echo "$cmd"
      echo "echo not reached"; } >"$d/s.tb"
    run_win "$d" s.tb
    line=$((${#lines[@]} + 1))
    if [ "$(cat "$d/win.rc")" = 2 ] &&
       [[ "$(cat "$d/win.err")" == "tonbank-run: s.tb:$line: "*"$expect_text" ]] &&
       ! grep -q 'not reached' "$d/win.out"; then
        pass "'$cmd' stops with status 2: $expect_text"
    else
        fail "'$cmd': status $(cat "$d/win.rc"), standard error: $(cat "$d/win.err")"
    fi
done <<<"$cases"

echo "== unit tests under wine (ctest --preset mingw)"
if [ "$bin" != "$here/build-mingw/bin" ]; then
    echo "skip: the unit tests run from build-mingw only"
elif [ ! -f "$here/build-mingw/CTestTestfile.cmake" ]; then
    fail "build-mingw has no tests (configure with -DTONBANK_TESTS=ON)"
# On a loaded machine wine now and then fails to start a test process at
# all (status 1 within milliseconds, no output), as with the scripts below:
# a failed test is run once more, so only one that fails twice counts.
elif (cd "$here" && ctest --preset mingw --repeat until-pass:2) >"$work/ctest.log" 2>&1; then
    pass "unit tests under wine: $(grep -o '[0-9]*% tests passed.*' "$work/ctest.log" || true)"
else
    sed -n '/tests passed/,$p' "$work/ctest.log"
    grep -B2 -A30 'Failed\|\*\*\*' "$work/ctest.log" | head -200
    fail "unit tests under wine"
fi

echo "== end-to-end scripts and examples under wine, compared with Linux"
# A script needs a sound file when a command line reads or writes one.
needs_sound_file() {
    grep -Eq '^[[:space:]]*(load|save|tap)[[:space:]]|^[[:space:]]*sig[[:space:]]+[^[:space:]]+[[:space:]]+file([[:space:]]|$)' "$1"
}
# normalize_out RUNDIR FILE: FILE with RUNDIR, as either runner prints it,
# replaced by <rundir> and the separators after it made "/".
normalize_out() {
    local win
    win="Z:$(printf '%s' "$1" | tr / '\\')"
    perl -pe 'BEGIN { ($u, $r, $w) = splice(@ARGV, 0, 3) }
              s/\Q$u\E|\Q$r\E|\Q$w\E/<rundir>/g;
              s{<rundir>(\S*)}{"<rundir>" . ($1 =~ tr|\\|/|r)}ge' \
        "$1" "$(realpath "$1")" "$win" "$2"
}
# wav_content FILE: the format and the sample data of a WAV file.
wav_content() {
    perl -e '
        local $/; open(my $f, "<:raw", $ARGV[0]) or die "$ARGV[0]: $!\n";
        $_ = <$f>;
        die "not a WAV file\n" unless substr($_, 0, 4) eq "RIFF" && substr($_, 8, 4) eq "WAVE";
        my ($p, $fmt, $data) = (12);
        while ($p + 8 <= length) {
            my ($id, $len) = unpack("a4 V", substr($_, $p, 8));
            $fmt = substr($_, $p + 8, $len) if $id eq "fmt ";
            $data = substr($_, $p + 8, $len) if $id eq "data";
            $p += 8 + $len + ($len & 1);
        }
        die "no fmt or data chunk\n" unless defined $fmt && defined $data;
        my ($tag, $ch, $rate, undef, undef, $bits) = unpack("v v V V v v", $fmt);
        $tag = unpack("v", substr($fmt, 24, 2)) if $tag == 0xFFFE && length($fmt) >= 26;
        print "format $tag, $ch channels, $rate Hz, $bits bits, ", length($data), " data bytes\n";
        print unpack("H*", $data), "\n";' "$1" 2>&1
}
# files_same REFDIR WINDIR: the same files written in both; files that
# differ byte for byte must be WAV files with the same format and samples
# (the two runners write different header chunks).
files_same() {
    local same=0 f
    if ! diff <(cd "$1" && find . -type f | sort) <(cd "$2" && find . -type f | sort); then
        return 1
    fi
    while IFS= read -r f; do
        cmp -s "$1/$f" "$2/$f" && continue
        case "$f" in
            *.wav|*.WAV)
                if ! cmp -s <(wav_content "$1/$f") <(wav_content "$2/$f"); then
                    echo "  $f: other samples or format: $(wav_content "$1/$f" | head -n 1) / $(wav_content "$2/$f" | head -n 1)"
                    same=1
                fi ;;
            *) echo "  $f differs"; same=1 ;;
        esac
    done < <(cd "$1" && find . -type f | sort)
    return $same
}
ran=0
skipped=0
for script in "$here"/tests/e2e/*.tb "$here"/examples/*.tb; do
    name="$(basename "$script" .tb)"
    if [ "$linux_runner" = none ] && [ ! -f "${script%.tb}.out" ]; then
        echo "skip: $name (no committed transcript)"
        skipped=$((skipped + 1))
        continue
    fi
    if [ "$sound_files" = none ] && needs_sound_file "$script"; then
        echo "skip: $name (sound file)"
        skipped=$((skipped + 1))
        continue
    fi
    # Each runner in a directory of its own, so the files a script writes
    # (pictures, for instance) can be compared too.
    d="$work/run/$(basename "$(dirname "$script")")/$name"
    mkdir -p "$d/win" "$d/ref"
    cp "$script" "$d/win/$name.tb"
    cp "$script" "$d/ref/$name.tb"
    # The leading comment lines of a script may give the command line
    # ("# args: WORD ...", SCRIPT standing for the script, "-" making it
    # standard input too; "# args:" alone or "# bundled-demo" for the demo)
    # and the exit status ("# expect-exit: N"), as for the Linux tests.
    args=("$name.tb")
    stdin_file=""
    expect=0
    demo=0
    while IFS= read -r line; do
        case "$line" in
            \#*) ;;
            *) break ;;
        esac
        if [[ "$line" =~ ^#[[:space:]]+expect-exit:[[:space:]]*([0-9]+) ]]; then
            expect="${BASH_REMATCH[1]}"
        elif [[ "$line" =~ ^#[[:space:]]+bundled-demo ]]; then
            args=(); demo=1
        elif [[ "$line" =~ ^#[[:space:]]+args:(.*)$ ]]; then
            read -r -a args <<<"${BASH_REMATCH[1]}"
            [ ${#args[@]} -gt 0 ] || demo=1
            for i in "${!args[@]}"; do
                [ "${args[$i]}" != SCRIPT ] || args[$i]="$name.tb"
                [ "${args[$i]}" != - ] || stdin_file="$script"
            done
        fi
    done <"$script"
    if [ "$sound_files" = none ] && [ "$demo" = 1 ] && needs_sound_file "$here/tools/demo.tb"; then
        echo "skip: $name (the bundled demo uses sound files)"
        skipped=$((skipped + 1))
        continue
    fi
    run_in "$d/win" "$d/win" "$wine" "$bin/tonbank-run.exe" "${args[@]}"
    # The runner exits with 0 or 2, and with 2 it says why; a status of 1
    # with nothing on either stream does not come from it but from wine
    # (seen once in many runs): that run is repeated once, afresh, and the
    # note stays in the log.
    if [ "$(cat "$d/win.rc")" = 1 ] && [ ! -s "$d/win.out" ] && [ ! -s "$d/win.err" ]; then
        echo "note: $name: wine ended the run with status 1 and no output; once more"
        rm -rf "$d/win" && mkdir -p "$d/win" && cp "$script" "$d/win/$name.tb"
        run_in "$d/win" "$d/win" "$wine" "$bin/tonbank-run.exe" "${args[@]}"
    fi
    if [ "$linux_runner" = none ]; then
        ref="committed transcript"
        # The committed transcripts hold the version as @VERSION@.
        sed "s/@VERSION@/$(sed -n 's/^project(tonbank VERSION \([^ ]*\).*/\1/p' "$here/CMakeLists.txt")/g" \
            "${script%.tb}.out" >"$d/ref.out"
        echo "$expect" >"$d/ref.rc"
        if [ -f "${script%.tb}.err" ]; then
            cp "${script%.tb}.err" "$d/ref.err"
        else
            cp "$d/win.err" "$d/ref.err"
        fi
        rm -rf "$d/ref"
        cp -r "$d/win" "$d/ref"   # no reference for written files
    else
        ref="Linux"
        run_in "$d/ref" "$d/ref" "$linux_runner" "${args[@]}"
    fi
    # What belongs to the platform is set aside: the run directory prints
    # as <rundir> (on Windows as a drive path with backslashes), "--help"
    # of a build without libsndfile ends with a note saying so, and the
    # reason a module does not load is the system loader's own text.
    normalize_out "$d/ref" "$d/ref.out" >"$d/ref.cmp"
    normalize_out "$d/win" "$d/win.out" >"$d/win.cmp"
    n=$(stat -c %s "$d/ref.cmp")
    rest="$(tail -c +$((n + 1)) "$d/win.cmp")"
    if [[ "$rest" == $'\nThis build '* ]] && cmp -s -n "$n" "$d/ref.cmp" "$d/win.cmp"; then
        head -c "$n" "$d/win.cmp" >"$d/win.cmp2" && mv "$d/win.cmp2" "$d/win.cmp"
    fi
    for f in win ref; do
        sed -E 's/^(tonbank-run: cannot load module [^ :]+).*/\1: <loader text>/' \
            "$d/$f.err" >"$d/$f.err.cmp"
    done
    files_differ=""
    files_same "$d/ref" "$d/win" >"$d/files.diff" || files_differ=1
    if cmp -s "$d/win.cmp" "$d/ref.cmp" && cmp -s "$d/win.err.cmp" "$d/ref.err.cmp" &&
       cmp -s "$d/win.rc" "$d/ref.rc" && [ -z "$files_differ" ]; then
        files=$(find "$d/win" -type f ! -name "$name.tb" | wc -l)
        pass "$name: identical to $ref ($(wc -l <"$d/win.out") lines, status $(cat "$d/win.rc"), $files files written)"
    else
        fail "$name differs from $ref"
        echo "  status: windows $(cat "$d/win.rc"), $ref $(cat "$d/ref.rc")"
        diff -u --label "$ref stdout" --label "windows stdout" "$d/ref.cmp" "$d/win.cmp" | head -40 || true
        diff -u --label "$ref stderr" --label "windows stderr" "$d/ref.err.cmp" "$d/win.err.cmp" | head -10 || true
        head -20 "$d/files.diff"
    fi
    ran=$((ran + 1))
done
echo "== $ran scripts compared, $skipped skipped, $failures failures"
[ "$failures" = 0 ]
