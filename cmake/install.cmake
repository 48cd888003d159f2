# What an install puts on a system: the programs a user runs, a manual page for each, the
# README and the bundled example. The test programs stay in the build tree. A program of the
# list whose room does not build it is left out, so the list may name one still being built.
include(GNUInstallDirs)

set(KORVEL_INSTALLED_PROGRAMS korvel korvel-convert korvel-extract korvel-list)
foreach(program IN LISTS KORVEL_INSTALLED_PROGRAMS)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# Every page in man/ is installed, so a new program's page needs no edit here.
file(GLOB KORVEL_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.1)
install(FILES ${KORVEL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/examples/SOUND001.WAV ${CMAKE_SOURCE_DIR}/examples/DEMO.LVT
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
