# Run by `cmake --install`: writes the portable folder's desktop entry from
# resources/echolotse.desktop with Exec= naming the program of the folder it is installed into
# and Icon= naming the icon file beside it, since neither is on PATH or in an icon theme there.
# Expects ECHOLOTSE_DESKTOP_TEMPLATE (the entry to start from) and CMAKE_INSTALL_PREFIX.

# A value of type string (freedesktop.org desktop entry format): backslash, line breaks and tabs escaped.
function(desktop_string_value text out)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\n" "\\n" text "${text}")
    string(REPLACE "\r" "\\r" text "${text}")
    string(REPLACE "\t" "\\t" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# One argument of Exec=: quoted where it holds a reserved character, with ", `, $ and \ escaped
# inside the quotes, "%" doubled (it starts a field code), then escaped as a string value.
function(desktop_exec_argument argument out)
    # ";" is CMake's list separator: it is looked for on its own.
    set(reserved " " "\t" "\n" "\"" "'" "\\" ">" "<" "~" "|" "&" "$" "*" "?" "#" "(" ")" "`")
    string(FIND "${argument}" ";" at)
    set(quote FALSE)
    if(NOT at EQUAL -1)
        set(quote TRUE)
    endif()
    foreach(character IN LISTS reserved)
        string(FIND "${argument}" "${character}" at)
        if(NOT at EQUAL -1)
            set(quote TRUE)
        endif()
    endforeach()
    if(quote)
        string(REPLACE "\\" "\\\\" argument "${argument}")
        string(REPLACE "\"" "\\\"" argument "${argument}")
        string(REPLACE "`" "\\`" argument "${argument}")
        string(REPLACE "$" "\\$" argument "${argument}")
        set(argument "\"${argument}\"")
    endif()
    string(REPLACE "%" "%%" argument "${argument}")
    desktop_string_value("${argument}" argument)
    set(${out} "${argument}" PARENT_SCOPE)
endfunction()

get_filename_component(folder "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
desktop_exec_argument("${folder}/echolotse" exec)
desktop_string_value("${folder}/echolotse.svg" icon)

# Replaces the value of the line "<key>=..." in entry (read as one text: the entry's ";" lists
# must not become CMake lists).
function(replace_entry_value key value)
    string(FIND "${entry}" "\n${key}=" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${ECHOLOTSE_DESKTOP_TEMPLATE} has no line ${key}=")
    endif()
    math(EXPR start "${at} + 1")
    string(SUBSTRING "${entry}" 0 ${start} before)
    string(SUBSTRING "${entry}" ${start} -1 rest)
    string(FIND "${rest}" "\n" end)
    string(SUBSTRING "${rest}" ${end} -1 after)
    set(entry "${before}${key}=${value}${after}" PARENT_SCOPE)
endfunction()

file(READ "${ECHOLOTSE_DESKTOP_TEMPLATE}" entry)
replace_entry_value(Exec "${exec}")
replace_entry_value(Icon "${icon}")

set(target "$ENV{DESTDIR}${folder}/echolotse.desktop")
message(STATUS "Installing: ${target}")
file(WRITE "${target}" "${entry}")
# File managers start an entry outside the menu folders only when it is executable.
file(CHMOD "${target}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
