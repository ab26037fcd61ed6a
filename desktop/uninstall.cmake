# Takes away what the last cmake --install from this build folder installed,
# as its record says (install-record.cmake): the files, then the folders the
# install made, each only when nothing else has been put into it since.
# Run by the uninstall target:
#   cmake -DVELMORA_DEFAULT_RECORD=FILE -P uninstall.cmake
# $VELMORA_INSTALL_RECORD, when set, names the record instead. Files the user
# added (a results file beside the program) keep their folder.
cmake_minimum_required(VERSION 3.25)

if(NOT "$ENV{VELMORA_INSTALL_RECORD}" STREQUAL "")
    set(record "$ENV{VELMORA_INSTALL_RECORD}")
else()
    set(record "${VELMORA_DEFAULT_RECORD}")
endif()
if(NOT EXISTS "${record}")
    message(FATAL_ERROR "Nothing to uninstall: no install from this build folder is "
                        "recorded (${record}).")
endif()

file(STRINGS "${record}" lines)
set(kept)
foreach(line IN LISTS lines)
    if(line MATCHES "^file (.+)$")
        set(path "${CMAKE_MATCH_1}")
        if(IS_SYMLINK "${path}" OR (EXISTS "${path}" AND NOT IS_DIRECTORY "${path}"))
            message(STATUS "Removing: ${path}")
            file(REMOVE "${path}")
        endif()
    elseif(line MATCHES "^folder (.+)$")
        set(path "${CMAKE_MATCH_1}")
        if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
            # Hidden files count too: the folder goes only when it is empty.
            file(GLOB entries LIST_DIRECTORIES true "${path}/*" "${path}/.*")
            list(FILTER entries EXCLUDE REGEX "/\\.\\.?$")
            if(entries)
                list(APPEND kept "${path}")
            else()
                message(STATUS "Removing folder: ${path}")
                file(REMOVE_RECURSE "${path}")
            endif()
        endif()
    endif()
endforeach()
file(REMOVE "${record}")
foreach(path IN LISTS kept)
    message(STATUS "Kept, as it holds files the install did not put there: ${path}")
endforeach()
