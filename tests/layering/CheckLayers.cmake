# Fails when an include or a QML import runs upward through the layers:
#   app -> screens/<group> -> screens/common -> services -> model, platform
# where the services are device, formats, themes, vehicles, explore, symbols, import, mtp and engine.
# Screen groups may use each other (the map is used by most), but none reaches the shell,
# and the shared UI layer reaches no screen. The trip formats sit below the device layer.
#
# Usage: cmake -DROOT=<source tree> -P CheckLayers.cmake
if(NOT ROOT)
    message(FATAL_ERROR "ROOT is not set")
endif()

set(services device formats themes vehicles explore symbols import mtp engine)
set(violations "")

# rule(<folder glob> <what may not appear, a regular expression> <label>)
function(check_sources folder pattern label)
    file(GLOB_RECURSE files LIST_DIRECTORIES false
        "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.c" "${ROOT}/${folder}/*.qml")
    foreach(file IN LISTS files)
        file(STRINGS "${file}" lines REGEX "${pattern}")
        foreach(line IN LISTS lines)
            file(RELATIVE_PATH rel "${ROOT}" "${file}")
            string(STRIP "${line}" line)
            list(APPEND violations "${rel}: ${label}: ${line}")
        endforeach()
    endforeach()
    set(violations "${violations}" PARENT_SCOPE)
endfunction()

set(include_app "^[ \t]*#[ \t]*include[ \t]*[\"<]app/")
set(include_screens "^[ \t]*#[ \t]*include[ \t]*[\"<]screens/")
set(import_app "^[ \t]*import[ \t]+Wanderloom\\.App([ \t]|$)")

# Screens never reach the shell.
check_sources(screens "${include_app}" "a screen includes the shell")
check_sources(screens "${import_app}" "a screen imports the shell's QML module")

# The shared UI layer reaches no screen group.
check_sources(screens/common "^[ \t]*#[ \t]*include[ \t]*[\"<]screens/[^c]" "the shared UI layer includes a screen")
check_sources(screens/common "^[ \t]*#[ \t]*include[ \t]*[\"<]screens/c[^o]" "the shared UI layer includes a screen")
check_sources(screens/common "^[ \t]*import[ \t]+Wanderloom\\.[A-Za-z]" "")
# (imports of Wanderloom.Common itself are fine: drop those again)
list(FILTER violations EXCLUDE REGEX "^screens/common/[^:]*: : import Wanderloom\\.Common$")
list(TRANSFORM violations REPLACE "^(screens/common/[^:]*): : " "\\1: the shared UI layer imports a screen's QML module: ")

# Services, records and platform reach neither screens nor the shell.
foreach(folder IN LISTS services ITEMS model platform)
    check_sources(${folder} "${include_app}" "a service or record includes the shell")
    check_sources(${folder} "${include_screens}" "a service or record includes a screen")
endforeach()

# Records and platform reach no service; platform reaches no record.
foreach(service IN LISTS services)
    set(include_service "^[ \t]*#[ \t]*include[ \t]*[\"<]${service}/")
    check_sources(model "${include_service}" "a record includes a service")
    check_sources(platform "${include_service}" "the platform layer includes a service")
endforeach()
check_sources(platform "^[ \t]*#[ \t]*include[ \t]*[\"<]model/" "the platform layer includes a record")

# The file formats sit below the device layer.
check_sources(formats "^[ \t]*#[ \t]*include[ \t]*[\"<]device/" "a file format includes the device layer")

if(violations)
    list(LENGTH violations count)
    foreach(violation IN LISTS violations)
        message("${violation}")
    endforeach()
    message(FATAL_ERROR "${count} include(s) or import(s) run upward through the layers")
endif()
message("The layers depend one way only.")
