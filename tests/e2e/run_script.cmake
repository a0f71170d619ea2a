# Runs one end-to-end script and compares what tonbank-run prints with the
# expected transcript beside it.
#   cmake -DRUNNER=tonbank-run -DSCRIPT=dir/NAME.tb -DWORKDIR=dir -P run_script.cmake
#
# - standard output must equal dir/NAME.out byte for byte;
# - the exit status must be 0, or what the script names in a leading comment
#   line "# expect-exit: N"; for a script that expects a non-zero status,
#   standard error must equal dir/NAME.err if that file exists;
# - a leading comment line "# args: WORD ..." gives the command line instead
#   of the script's path: the word SCRIPT stands for that path, and with "-"
#   among the words the script is also standard input; "# args:" alone (or
#   "# bundled-demo") runs tonbank-run with no script, i.e. the demo;
# - the script runs in WORKDIR/NAME (made empty first), so the files it
#   writes do not meet those of other scripts running at the same time.
#   Error texts name the script by its file name, NAME.tb, and the
#   transcript names WORKDIR/NAME as <rundir>.
# - the version of tonbank-run (as its --version prints it) stands in the
#   transcripts as @VERSION@, so that a new version changes no transcript.
#
# With the environment variable TONBANK_REGENERATE set (to anything but 0
# or empty), the expected files are written from this run instead of being
# compared: NAME.out always, NAME.err when the script expects a non-zero
# status and has one.  Review the changes (git diff) before committing them:
#   TONBANK_REGENERATE=1 ctest --preset default -R e2e
cmake_minimum_required(VERSION 3.20)
foreach(v RUNNER SCRIPT WORKDIR)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "run_script.cmake needs -D${v}=...")
  endif()
endforeach()

get_filename_component(dir "${SCRIPT}" DIRECTORY)
get_filename_component(name "${SCRIPT}" NAME_WE)
set(rundir "${WORKDIR}/${name}")
file(REMOVE_RECURSE "${rundir}")
file(MAKE_DIRECTORY "${rundir}")

set(expect_exit 0)
set(args "${SCRIPT}")
set(input "")
file(STRINGS "${SCRIPT}" lines)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^#")
    break()
  endif()
  if(line MATCHES "^#[ \t]+expect-exit:[ \t]*([0-9]+)")
    set(expect_exit "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^#[ \t]+bundled-demo")
    set(args "")
  elseif(line MATCHES "^#[ \t]+args:(.*)$")
    string(STRIP "${CMAKE_MATCH_1}" words)
    separate_arguments(args UNIX_COMMAND "${words}")
    list(TRANSFORM args REPLACE "^SCRIPT$" "${SCRIPT}")
    if("-" IN_LIST args)
      set(input INPUT_FILE "${SCRIPT}")
    endif()
  endif()
endforeach()

execute_process(COMMAND "${RUNNER}" ${args}
                ${input}
                WORKING_DIRECTORY "${rundir}"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(REPLACE "${SCRIPT}" "${name}.tb" err "${err}")
# Paths of the run directory (the demo names its folder) print as <rundir>.
file(REAL_PATH "${rundir}" real_rundir)
string(REPLACE "${real_rundir}" "<rundir>" out "${out}")
string(REPLACE "${rundir}" "<rundir>" out "${out}")
# The version as the placeholder the transcripts hold.
execute_process(COMMAND "${RUNNER}" --version OUTPUT_VARIABLE version_line
                RESULT_VARIABLE version_rc)
if(version_rc EQUAL 0 AND version_line MATCHES "^tonbank-run ([^\n]+)\n")
  set(version "${CMAKE_MATCH_1}")
  string(REPLACE "version ${version}" "version @VERSION@" out "${out}")
  string(REPLACE "tonbank-run ${version}" "tonbank-run @VERSION@" out "${out}")
  string(REPLACE "version ${version}" "version @VERSION@" err "${err}")
endif()

set(regenerate OFF)
if(DEFINED ENV{TONBANK_REGENERATE} AND NOT "$ENV{TONBANK_REGENERATE}" STREQUAL ""
   AND NOT "$ENV{TONBANK_REGENERATE}" STREQUAL "0")
  set(regenerate ON)
endif()

set(failed "")
function(compare what expected_file actual)
  if(regenerate)
    file(READ "${expected_file}" expected)
    if(NOT actual STREQUAL expected)
      file(WRITE "${expected_file}" "${actual}")
      message("${name}: rewrote ${expected_file}")
    endif()
    return()
  endif()
  file(READ "${expected_file}" expected)
  if(NOT actual STREQUAL expected)
    file(WRITE "${rundir}/${name}.actual.${what}" "${actual}")
    message("${name}: ${what} differs from ${expected_file}:")
    find_program(DIFF diff)
    if(DIFF)
      execute_process(COMMAND "${DIFF}" -u "${expected_file}"
                              "${rundir}/${name}.actual.${what}")
    else()
      message("--- expected\n${expected}\n--- actual\n${actual}")
    endif()
    set(failed "${failed} ${what}" PARENT_SCOPE)
  endif()
endfunction()

if(NOT EXISTS "${dir}/${name}.out" AND regenerate)
  file(WRITE "${dir}/${name}.out" "${out}")
  message("${name}: wrote ${dir}/${name}.out")
elseif(NOT EXISTS "${dir}/${name}.out")
  file(WRITE "${rundir}/${name}.actual.out" "${out}")
  message("${name}: no ${dir}/${name}.out; the transcript is in ${rundir}/${name}.actual.out")
  set(failed "${failed} out")
else()
  compare(out "${dir}/${name}.out" "${out}")
endif()

if(NOT "${rc}" STREQUAL "${expect_exit}")
  message("${name}: exit status ${rc}, expected ${expect_exit}")
  set(failed "${failed} status")
endif()
if(NOT expect_exit EQUAL 0 AND EXISTS "${dir}/${name}.err")
  compare(err "${dir}/${name}.err" "${err}")
endif()

if(failed)
  if(err)
    message("standard error:\n${err}")
  endif()
  message(FATAL_ERROR "${name}: mismatch in:${failed}")
endif()
