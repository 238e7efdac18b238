# What each test under Wine takes of the machine; read by ctest once it has
# listed the tests (tests/wine/CMakeLists.txt), which hands it out so that
# tests run side by side where they cannot disturb each other.
#
# - A test that measures CPU shares or times under load takes the quiet
#   desktop, whose display and Wine servers alone run at the normal
#   priority, and both slots of "load": no other test keeps a kernel busy
#   beside it, and every test that loads nothing runs at a lower priority
#   and takes only what it leaves (scripts/test-windows.sh, wine-run). A
#   test that measures without driving windows takes it too.
# - Another test that drives windows takes one of the other desktops.
# - Slots of "load", two of them (on the two-CPU machines of CI, a slot is
#   a CPU): a test takes as many as it keeps kernels busy for more than a
#   moment, up to both, and runs at the normal priority, so that its
#   kernels get the CPU time the launcher's watch asks of them.
# A test that takes no load runs beside any other: the window, kernels
# refused or started for a moment, stand-ins that sleep. (Tests that are
# scripts say what they take where they are added: ctest reads this before
# it adds them.)

# Regular expressions for test names. Tests that measure what any other
# kernel would change: CPU shares, the launcher's timing under full load ...
set(calorix_measure
  "EveryCpuTest\\.(StartBinds|OneMinute).*"
  "ClockTest\\.ABusyProgram.*"
  "LauncherFailureTest\\.TwoBusyKernels.*"
  "LauncherRunTest\\.DualRun.*"
  "CoreByCoreTest\\.(EachCoreInTurn|WithoutLoadChanges).*"
  "Kernel/AcceptedCommandLine\\..*"
  "VectorKernel\\.LoadsACpu.*")
# ... tests that keep two or more kernels busy ...
set(calorix_two_kernels
  "EveryCpuTest\\.(AKernelEnded|NoKernelOf).*"
  "LauncherRunTest\\.(SingleRun|ClosingTheWindow|HandleCount).*"
  "LauncherCommandLineTest\\.AbbruchOrClosing.*"
  "InterruptedRunTest\\.(AKilledRun|ASecondLauncher).*"
  "LauncherFailureTest\\.(AKernelEnded|AKernelThatComputes|APcThatSlept).*")
# ... and tests that keep one kernel busy (or a stand-in that computes),
# or start one to see a given second of its countdown, which a test at the
# lower priority could miss on a busy machine.
set(calorix_one_kernel
  "Dpi[0-9]+\\.ScaledLauncherTest\\.(EveryHintAndState|HintsKeysAndARun).*"
  "ClockTest\\.TheHintPanel.*"
  "LauncherRunTest\\..*"
  "LauncherCommandLineTest\\.(AMinute|TwoLaunchers|WithoutStart).*"
  "CoreByCoreTest\\.(ARunCutOff|AKernelEndedFromOutside|NoKernelOutlives).*"
  "InterruptedRunTest\\.(ARunThatEnds|TheLogGets).*"
  "LauncherFailureTest\\.(AKernelHeld|AKernelWhosePasses).*"
  "TaskbarTest\\.(AMinutesRun|AbbruchClears).*"
  "VectorTest\\.EachVectorWay.*"
  "DllPlantingTest\\.Neither.*"
  "LauncherSoundTest\\..*")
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

# The resources of one test, as RESOURCE_GROUPS takes them.
function(calorix_resources test windowed)
  set(desktop "")
  if(windowed)
    set(desktop "desktops:1")
  endif()
  calorix_matches("${test}" calorix_measure)
  if(matched)
    set(resources "quiet_desktops:1" "load:2")
  else()
    set(resources ${desktop})
    calorix_matches("${test}" calorix_two_kernels)
    set(two ${matched})
    calorix_matches("${test}" calorix_one_kernel)
    if(two)
      list(APPEND resources "load:2")
    elseif(matched)
      list(APPEND resources "load:1")
    endif()
  endif()
  list(JOIN resources "," resources)
  set(resources "${resources}" PARENT_SCOPE)
endfunction()

get_cmake_property(calorix_variables VARIABLES)
foreach(calorix_list IN LISTS calorix_variables)
  if(NOT calorix_list MATCHES "^calorix_(windowed|windowless|scaled)_")
    continue()
  endif()
  set(calorix_windowed FALSE)
  if(CMAKE_MATCH_1 STREQUAL "windowed")
    set(calorix_windowed TRUE)
  endif()
  foreach(calorix_test IN LISTS ${calorix_list})
    calorix_resources("${calorix_test}" ${calorix_windowed})
    if(resources)
      set_tests_properties("${calorix_test}" PROPERTIES RESOURCE_GROUPS "${resources}")
    endif()
    calorix_matches("${calorix_test}" calorix_long)
    if(matched)
      set_tests_properties("${calorix_test}" PROPERTIES COST 100)
    endif()
  endforeach()
endforeach()
