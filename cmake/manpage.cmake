# Writes a tool's manual page from its own --help texts, so the two never disagree.
#   cmake -DTOOL=path/to/linhagrafo -DNAME=linhagrafo -DSUMMARY="..." -DVERSION=0.2.0 -DOUT=linhagrafo.1 -P manpage.cmake
# The page holds the tool's --help and, for a tool with commands, each command's --help in a section.
function(help_of out)
  execute_process(COMMAND ${TOOL} ${ARGN} --help OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TOOL} ${ARGN} --help ended with ${rc}: ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# roff takes a line beginning with "." or "'" as a request and "\" as an escape.
function(roff_verbatim out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} ".nf\n${text}\n.fi\n" PARENT_SCOPE)
endfunction()

string(TOUPPER "${NAME}" upper)
# string(TIMESTAMP) honours SOURCE_DATE_EPOCH, so a package build is reproducible.
string(TIMESTAMP date "%Y-%m-%d" UTC)
set(page ".TH ${upper} 1 \"${date}\" \"Linhagrafo ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\n${NAME} \\- ${SUMMARY}\n.SH DESCRIPTION\n")
help_of(main)
roff_verbatim(body "${main}")
string(APPEND page "${body}")

# Commands are listed under "commands:" as an indented word and its summary.
string(REGEX MATCH "commands:\n(( +[a-z][a-z0-9-]* [^\n]*\n)+)" found "${main}")
if(found)
  string(REGEX MATCHALL "\n +[a-z][a-z0-9-]*" names "\n${CMAKE_MATCH_1}")
  string(APPEND page ".SH COMMANDS\n")
  foreach(n ${names})
    string(STRIP "${n}" n)
    help_of(sub ${n})
    roff_verbatim(body "${sub}")
    string(APPEND page ".SS ${n}\n${body}")
  endforeach()
endif()
file(WRITE ${OUT} "${page}")
