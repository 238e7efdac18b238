# What each test under Wine takes of the machine; read by ctest once it has
# listed the tests (tests/wine/CMakeLists.txt).
#
# A test that drives windows takes a desktop of its own (scripts/
# test-windows.sh). Besides, there are two slots of "load" (on the
# two-CPU machines of CI, one a CPU):
# - a test that measures what other load would change (a kernel's CPU
#   share or its clock, the launcher's timing under full load) takes both:
#   beside it run only tests that load no CPU to speak of (the window,
#   kernels refused or started for a moment, stand-ins that sleep);
# - a test that loads CPUs for more than a moment but measures nothing that
#   load changes takes one: it keeps off the tests that take both, and runs
#   beside one other such test;
# - the others take none.
# (Tests that are scripts say what they take where they are added: ctest
# reads this before it adds them.)

# Regular expressions for test names: tests that need both slots, ...
set(calorix_whole_machine
  "EveryCpuTest\\..*"
  "ClockTest\\..*"
  "CoreByCoreTest\\.(EachCoreInTurn|WithoutLoadChanges).*"
  "LauncherFailureTest\\.TwoBusyKernels.*"
  "LauncherRunTest\\.DualRun.*"
  "Kernel/AcceptedCommandLine\\..*"
  "VectorKernel\\.LoadsACpu.*")
# ... and tests that need one.
set(calorix_one_cpu
  "LauncherRunTest\\..*"
  "LauncherCommandLineTest\\.(AMinute|TwoLaunchers|WithoutStart|AbbruchOrClosing).*"
  "CoreByCoreTest\\.(ARunCutOff|AKernelEndedFromOutside|NoKernelOutlives).*"
  "InterruptedRunTest\\.(AKilledRun|ASecondLauncher|ARunThatEnds|TheLogGets).*"
  "LauncherFailureTest\\.(AKernelEnded|AKernelHeld|AKernelWhosePasses|AKernelThatComputes).*"
  "LauncherFailureTest\\.APcThatSlept.*"
  "TaskbarTest\\.(AMinutesRun|AbbruchClears).*"
  "VectorTest\\.EachVectorWay.*"
  "DllPlantingTest\\.Neither.*")
# Tests that take a minute or more: started first, so that the short ones
# fill the gaps between them rather than wait at the end.
set(calorix_long
  "CoreByCoreTest\\.(EachCoreInTurn|ARunCutOff).*"
  "LauncherFailureTest\\.TwoBusyKernels.*"
  "EveryCpuTest\\.OneMinute.*"
  "LauncherCommandLineTest\\.AMinute.*"
  "TaskbarTest\\.AMinutesRun.*"
  "DllPlantingTest\\.Neither.*"
  "LauncherSoundTest\\..*"
  "InterruptedRunTest\\.AKilledRun.*")

function(calorix_matches test patterns)
  set(matched FALSE PARENT_SCOPE)
  foreach(pattern IN LISTS ${patterns})
    if(test MATCHES "^(${pattern})$")
      set(matched TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

get_cmake_property(calorix_variables VARIABLES)
foreach(calorix_list IN LISTS calorix_variables)
  if(NOT calorix_list MATCHES "^calorix_(windowed|windowless|scaled)_")
    continue()
  endif()
  set(calorix_kind "${CMAKE_MATCH_1}")
  foreach(calorix_test IN LISTS ${calorix_list})
    set(calorix_groups "")
    if(calorix_kind STREQUAL "windowed")
      set(calorix_groups "desktops:1")
    endif()
    calorix_matches("${calorix_test}" calorix_whole_machine)
    if(matched)
      list(APPEND calorix_groups "load:2")
    else()
      calorix_matches("${calorix_test}" calorix_one_cpu)
      if(matched)
        list(APPEND calorix_groups "load:1")
      endif()
    endif()
    if(calorix_groups)
      list(JOIN calorix_groups "," calorix_groups)
      set_tests_properties("${calorix_test}" PROPERTIES RESOURCE_GROUPS "${calorix_groups}")
    endif()
    calorix_matches("${calorix_test}" calorix_long)
    if(matched)
      set_tests_properties("${calorix_test}" PROPERTIES COST 100)
    endif()
  endforeach()
endforeach()
