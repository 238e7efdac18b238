# What each test under Wine takes of the machine; read by ctest once it has
# listed the tests (tests/wine/CMakeLists.txt).
#
# A test that drives windows takes a desktop of its own (scripts/
# test-windows.sh). A test that loads CPUs takes "load", of which there are
# two slots (on the two-CPU machines of CI, one a CPU):
# - both, where it loads every CPU, or two for more than a moment, or where
#   it measures what other load would change: a kernel's CPU share, its
#   clock, the launcher's timing under full load;
# - one, where it loads one CPU for more than a moment (a kernel, or a
#   stand-in that keeps its CPU busy).
# Tests that load no CPU to speak of (the window, kernels refused or
# started for a second, stand-ins that sleep) take none, and run beside any
# other test.

# Regular expressions for test names.
set(calorix_whole_machine
  "EveryCpuTest\\..*"
  "ClockTest\\..*"
  "VectorTest\\.EachVectorWay.*"
  "CoreByCoreTest\\.EachCoreInTurn.*"
  "CoreByCoreTest\\.WithoutLoadChanges.*"
  "LauncherFailureTest\\.AKernelSharingTheCpus.*"
  "LauncherRunTest\\.(DualRun|HandleCount|StartsItsKernelsFromAFolder|ClosingTheWindow|SingleRun).*"
  "LauncherCommandLineTest\\.(TwoLaunchers|WithoutStart|AbbruchOrClosing).*"
  "LauncherFailureTest\\.APcThatSlept.*"
  "InterruptedRunTest\\.(AKilledRun|ASecondLauncher).*"
  "DllPlantingTest\\.Neither.*"
  "KernelRun\\..*"
  "KernelPower\\..*"
  "SignedPrograms\\..*")
set(calorix_one_cpu
  "LauncherRunTest\\..*"
  "LauncherCommandLineTest\\.AMinute.*"
  "CoreByCoreTest\\.(ARunCutOff|AKernelEndedFromOutside|NoKernelOutlives).*"
  "InterruptedRunTest\\.(ARunThatEnds|TheLogGets).*"
  "LauncherFailureTest\\.(AKernelEnded|AKernelHeld|AKernelWhosePasses).*"
  "TaskbarTest\\.(AMinutesRun|AbbruchClears).*"
  "Kernel/AcceptedCommandLine\\..*"
  "VectorKernel\\.LoadsACpu.*")

# Tests that are scripts, not listed by a test program.
set(calorix_windowed_scripts SignedPrograms.RunAsTheUnsignedOnesDo)
set(calorix_windowless_scripts KernelPower.StaysAwakeAndUnthrottledWhileLoadingOnly)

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
  endforeach()
endforeach()
