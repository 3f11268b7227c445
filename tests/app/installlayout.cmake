# Installs the build into a fresh prefix and checks that the program finds
# what it looks for beside itself: the default log book template, the manual
# and the sample recordings of its "Test" folder.
# cmake -DBUILD_DIR=... -DPREFIX=... -DBINDIR=... -DSAMPLES=a.DAT,b.DAT -P installlayout.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(expected PlixConv logbook.odt PlixConv.pdf)
string(REPLACE "," ";" SAMPLES "${SAMPLES}")
foreach(sample IN LISTS SAMPLES)
    list(APPEND expected "Test/${sample}")
endforeach()
foreach(file IN LISTS expected)
    if(NOT EXISTS "${PREFIX}/${BINDIR}/${file}")
        message(FATAL_ERROR "not installed: ${PREFIX}/${BINDIR}/${file}")
    endif()
endforeach()
if(NOT IS_DIRECTORY "${PREFIX}/${BINDIR}/Test")
    message(FATAL_ERROR "no Test folder in ${PREFIX}/${BINDIR}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
