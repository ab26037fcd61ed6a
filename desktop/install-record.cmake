# The record of what the last cmake --install from a build folder installed,
# which the uninstall target (uninstall.cmake) reads to take exactly that
# away again: every file the install wrote, and every folder it had to make.
# CMake's own install_manifest.txt cannot serve: every cpack run and every
# install of a single component writes it anew, with the paths of its own
# staging area, and it names no folders.
#
# Included by the first and the last install rule of each component (see
# desktop/CMakeLists.txt), in the one CMake process that runs the install:
#   velmora_record_missing_folders(FOLDER...)  first: the destination folders,
#       relative to the prefix; notes which of them and of their parents do
#       not exist yet;
#   velmora_write_install_record(DEFAULT_RECORD)  last: writes the record.
# The record goes to $VELMORA_INSTALL_RECORD when that is set (cpack sends
# the record of its staging installs into its own work folder, the install
# check and scripts/install-user.sh into theirs), else to DEFAULT_RECORD in
# the build folder. One line per path: "file PATH" and then "folder PATH",
# deepest folder first; paths include DESTDIR, as installed.

# The folder and each parent of it that does not exist, up to the first one
# that does.
function(velmora_missing_folders_of folder out)
    set(missing)
    while(NOT IS_DIRECTORY "${folder}")
        list(APPEND missing "${folder}")
        get_filename_component(parent "${folder}" DIRECTORY)
        if(parent STREQUAL folder)
            break()
        endif()
        set(folder "${parent}")
    endwhile()
    set(${out} "${missing}" PARENT_SCOPE)
endfunction()

macro(velmora_record_missing_folders)
    set(_velmora_missing_folders)
    foreach(_velmora_folder IN ITEMS ${ARGN})
        set(_velmora_path "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
        if(NOT _velmora_folder STREQUAL ".")
            string(APPEND _velmora_path "/${_velmora_folder}")
        endif()
        velmora_missing_folders_of("${_velmora_path}" _velmora_missing)
        list(APPEND _velmora_missing_folders ${_velmora_missing})
    endforeach()
    list(REMOVE_DUPLICATES _velmora_missing_folders)
endmacro()

macro(velmora_write_install_record default_record)
    set(_velmora_record "${default_record}")
    if(NOT "$ENV{VELMORA_INSTALL_RECORD}" STREQUAL "")
        set(_velmora_record "$ENV{VELMORA_INSTALL_RECORD}")
    endif()
    set(_velmora_lines)
    foreach(_velmora_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
        # The manifest names files without DESTDIR.
        list(APPEND _velmora_lines "file $ENV{DESTDIR}${_velmora_file}")
    endforeach()
    # Only the folders the install made: a destination left out of this
    # install (another component's) stays missing and is not ours.
    # Sorted in reverse, a folder comes before its parents.
    set(_velmora_made)
    foreach(_velmora_folder IN LISTS _velmora_missing_folders)
        if(IS_DIRECTORY "${_velmora_folder}")
            list(APPEND _velmora_made "${_velmora_folder}")
        endif()
    endforeach()
    list(SORT _velmora_made ORDER DESCENDING)
    foreach(_velmora_folder IN LISTS _velmora_made)
        list(APPEND _velmora_lines "folder ${_velmora_folder}")
    endforeach()
    list(JOIN _velmora_lines "\n" _velmora_text)
    file(WRITE "${_velmora_record}" "${_velmora_text}\n")
endmacro()
