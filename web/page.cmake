# Puts the page together: web/index.html with the style, the land's path
# (tierra.txt, made by tierra.sh), the WebAssembly module's script (its
# binary inside), the two workers' scripts and the page's script in place
# of its six markers, into one file that works from disk as from a server.
#
# The kind list's choices ("Tipo para los puntos sin marca") are written
# from the console's kind table, kKindNames in general/kind.h, in place of
# @TIPOS@: a kind added there is offered here.
#
#   cmake -DSOURCE=web -DKINDS=general/kind.h -DMODULE=corvane_web.js
#         -DOUTPUT=index.html -P page.cmake
file(READ ${SOURCE}/index.html page)
file(READ ${SOURCE}/estilo.css style)
file(READ ${MODULE} module)
file(READ ${SOURCE}/pagina.js script)
file(READ ${SOURCE}/trabajador.js worker)
file(READ ${SOURCE}/puntos.js points)
file(READ ${SOURCE}/tierra.txt land)
string(STRIP "${land}" land)
if(NOT land MATCHES "^[-0-9. MlzZ]+$")
  message(FATAL_ERROR "tierra.txt is not path data of M, l and z alone")
endif()
file(READ ${KINDS} kinds)
string(REGEX MATCH "kKindNames = {{([^}]|}[^}])*}}" table "${kinds}")
string(REGEX MATCHALL "{Kind::k[A-Za-z]+, '[A-Z]', \"[^\"]+\"}" rows "${table}")
if(NOT rows)
  message(FATAL_ERROR "${KINDS} holds no row of kKindNames")
endif()
set(choices "")
foreach(row ${rows})
  string(REGEX MATCH "'([A-Z])', \"([^\"]+)\"" _ "${row}")
  string(APPEND choices "<option value=\"${CMAKE_MATCH_1}\">${CMAKE_MATCH_2}</option>\n")
endforeach()
string(STRIP "${choices}" choices)
foreach(part module worker points script)
  string(TOLOWER "${${part}}" lower)
  string(FIND "${lower}" "</script" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${part} holds </script: it cannot go inside the page")
  endif()
endforeach()
foreach(marker ESTILO TIERRA TIPOS MODULO TRABAJADOR PUNTOS PAGINA)
  string(FIND "${page}" "@${marker}@" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "index.html lacks @${marker}@")
  endif()
endforeach()
# The module goes in last: no marker is looked for in its text.
string(REPLACE "@ESTILO@" "${style}" page "${page}")
string(REPLACE "@TIERRA@" "${land}" page "${page}")
string(REPLACE "@TIPOS@" "${choices}" page "${page}")
string(REPLACE "@PAGINA@" "${script}" page "${page}")
string(REPLACE "@TRABAJADOR@" "${worker}" page "${page}")
string(REPLACE "@PUNTOS@" "${points}" page "${page}")
string(REPLACE "@MODULO@" "${module}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
