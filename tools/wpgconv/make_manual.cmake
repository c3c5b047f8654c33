# Writes wpgconv(1) with help2man (cmake -P): the global help gives the synopsis, the description,
# the options and the exit status; each command's --help becomes a subsection of COMMANDS, turned
# into roff below; wpgconv.h2m adds the files and the examples.
#   -DWPGCONV=path -DHELP2MAN=path -DVERSION=x.y.z -DSECTIONS=wpgconv.h2m -DOUTPUT=wpgconv.1
#
# A command's help is read as wpgconv prints it: a "Usage:" line and its indented continuation,
# paragraphs at the left margin, a heading (a short line that ends in a colon) and under it a table
# of "  TERM  description" rows whose description may go on on further indented lines.

function(run_help out)
  execute_process(COMMAND ${WPGCONV} ${ARGN} --help OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "wpgconv ${ARGN} --help failed: ${status}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# roff: a backslash is \e and a minus \- (so that options read and search as typed); a line that
# would start with a dot or an apostrophe is guarded by \&, and so is one that starts with a
# bracket, which help2man would take for the name of a section.
function(roff_escape out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "^([.'[])" "\\\\&\\1" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(help_to_roff out help)
  # One list element per line: semicolons and brackets would split or join elements, so they
  # travel as control characters and come back at the end.
  string(ASCII 1 semicolon)
  string(ASCII 2 open)
  string(ASCII 3 close)
  string(REPLACE ";" "${semicolon}" help "${help}")
  string(REPLACE "[" "${open}" help "${help}")
  string(REPLACE "]" "${close}" help "${help}")
  string(REGEX REPLACE "\n$" "" help "${help}")
  string(REPLACE "\n" ";" lines "${help}")

  set(roff "")
  set(state paragraph)  # usage, paragraph, table
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      set(state paragraph)
      string(APPEND roff ".PP\n")
      continue()
    endif()
    if(line MATCHES "^Usage: (.*)$")
      roff_escape(text "${CMAKE_MATCH_1}")
      string(APPEND roff ".PP\n${text}\n")
      set(state usage)
    elseif(state STREQUAL "usage" AND line MATCHES "^ +(.*)$")
      # The synopsis goes on: one line, which roff fills (and help2man would take a line that
      # starts with a bracket for a section of its own).
      roff_escape(text "${CMAKE_MATCH_1}")
      string(REGEX REPLACE "\n$" "" roff "${roff}")
      string(APPEND roff " ${text}\n")
    elseif(line MATCHES "^[A-Za-z][^.]*:$")
      roff_escape(text "${line}")
      string(APPEND roff "\\fB${text}\\fR\n")
      set(state table)
    elseif(state STREQUAL "table" AND line MATCHES "^  ([^ ]+( [^ ]+)*)  +(.*)$")
      roff_escape(term "${CMAKE_MATCH_1}")
      roff_escape(text "${CMAKE_MATCH_3}")
      string(APPEND roff ".TP\n\\fB${term}\\fR\n${text}\n")
    elseif(line MATCHES "^ +(.*)$")
      roff_escape(text "${CMAKE_MATCH_1}")
      string(APPEND roff "${text}\n")
    else()
      roff_escape(text "${line}")
      string(APPEND roff "${text}\n")
    endif()
  endforeach()

  string(REPLACE "${semicolon}" ";" roff "${roff}")
  string(REPLACE "${open}" "[" roff "${roff}")
  string(REPLACE "${close}" "]" roff "${roff}")
  set(${out} "${roff}" PARENT_SCOPE)
endfunction()

run_help(global)
# The commands are the rows of the global help's "Commands:" block: two spaces, a name, a summary.
string(REGEX MATCH "\nCommands:\n(  [a-z]+  [^\n]*\n)+" block "${global}")
string(REGEX MATCHALL "\n  [a-z]+" names "${block}")
if(NOT names)
  message(FATAL_ERROR "no commands found in wpgconv --help")
endif()

file(READ ${SECTIONS} include)
string(APPEND include "\n[COMMANDS]\n")
foreach(name ${names})
  string(STRIP "${name}" name)
  run_help(help ${name})
  help_to_roff(roff "${help}")
  string(APPEND include ".SS \"wpgconv ${name}\"\n${roff}")
endforeach()
# The batch form of convert has a help of its own, which `wpgconv convert --help` ends with.

set(include_file ${OUTPUT}.h2m)
file(WRITE ${include_file} "${include}")
execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1 --version-string=${VERSION}
    "--name=convert WPG pictures to SVG, PNG and PDF" --include=${include_file}
    --output=${OUTPUT}.new ${WPGCONV}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed: ${status}")
endif()
# help2man knows no exit status section and makes the global help's one a subsection of the one
# before it.
file(READ ${OUTPUT}.new page)
string(REPLACE ".SS \"Exit status:\"" ".SH \"EXIT STATUS\"" page "${page}")
file(WRITE ${OUTPUT}.new "${page}")
file(RENAME ${OUTPUT}.new ${OUTPUT})
file(REMOVE ${include_file})
