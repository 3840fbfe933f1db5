# Marks a target as a deliverable: its file is copied into dist/ by tools/build.sh. An optional
# second argument names the sub-folder (of bin/ and of dist/<arch>/) that the file lives in.
# Its link fails when the loader could not bind one of its imports (tools/check_import_slots.py).
function(qz_deliverable target)
  qz_check_import_slots(${target})
  if(ARGC GREATER 1)
    set_property(GLOBAL APPEND PROPERTY QZ_DELIVERABLES "${ARGV1}/$<TARGET_FILE_NAME:${target}>")
  else()
    set_property(GLOBAL APPEND PROPERTY QZ_DELIVERABLES "$<TARGET_FILE_NAME:${target}>")
  endif()
endfunction()

# Marks a data file that the build places in bin/ (path relative to bin/) as shipped beside
# the deliverables.
function(qz_deliverable_file path)
  set_property(GLOBAL APPEND PROPERTY QZ_DELIVERABLES "${path}")
endfunction()

# Warnings for the suite's own code.
function(qz_warnings target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX,C>:-Wall -Wextra>)
endfunction()

# Checks after each link that every delay-import slot of the target is filled and every import
# is one the loader can bind; a fault removes the file and fails the build.
function(qz_check_import_slots target)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/check_import_slots.py --remove-on-fault
            ${CMAKE_NM} $<TARGET_FILE:${target}> ${CMAKE_BINARY_DIR}/bin
    VERBATIM)
endfunction()
