# zeb_program_path(VAR TARGET): in VAR the path of the program TARGET builds,
# for a test or tool that runs it; empty when the build has no such target,
# and then the tests that need it fail, with a warning here already.
function(zeb_program_path variable target)
  if(TARGET ${target})
    set(${variable} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
  else()
    message(WARNING "${target} is not part of this build; the tests that run it will fail")
    set(${variable} "" PARENT_SCOPE)
  endif()
endfunction()
