# What each test under Wine takes of the machine; read by ctest once it has
# listed the tests (tests/wine/CMakeLists.txt), which hands it out so that
# tests run side by side where they cannot disturb each other.
#
# - Slots of "load", two of them (on the two-CPU machines of CI, a slot is
#   a CPU): a test takes as many as it keeps kernels busy for more than a
#   moment, up to both. A test that measures CPU shares or times under load
#   takes both: no other kernel runs beside it.
# - A test that loads CPUs and drives windows takes one of the three desktops
#   whose displays and Wine servers run at the normal priority, and runs at
#   it too, so that its kernels, its launcher and the Wine server that
#   serves them get the CPU time that the launcher's watch asks of them.
# - So does a test that must see a given second of a run, or whose stand-in
#   kernel, made to load only a fifth of a CPU, must get that fifth: it
#   takes no load, but one of the two slots of "calm", of which a test that
#   measures takes both, and a desktop of the three.
# - Another test that drives windows takes one of the light desktops: it
#   runs, with all it starts and its desktop's display and servers, at a
#   lower priority (scripts/test-windows.sh, wine-run), and beside a test
#   that measures takes only what that test leaves.
# - The one slot of "build" is the release test's, which builds the release
#   once more at the lowest priority beside the others: a test that reads
#   the CPU's clock under load takes it too, so as not to run beside that
#   build, which slows the core even where it takes none of its time.
# A test that takes no load runs beside any other: the window, kernels
# refused or started for a moment, stand-ins that sleep. (Tests that are
# scripts say what they take where they are added: ctest reads this before
# it adds them.)

# Regular expressions for test names. Tests that measure what any other
# kernel would change: CPU shares, the launcher's timing under full load,
# the second since which it finds a held kernel stopped ...
set(calorix_measure
  "EveryCpuTest\\.(StartBinds|OneMinute).*"
  "ClockTest\\.ABusyProgram.*"
  "LauncherFailureTest\\.(TwoBusyKernels|AKernelHeld).*"
  "LauncherRunTest\\.DualRun.*"
  "CoreByCoreTest\\.WithoutLoadChanges.*"
  "Kernel/AcceptedCommandLine\\..*"
  "VectorKernel\\.LoadsACpu.*"
  "MemoryKernel\\.LoadsACpu.*"
  "FftKernel\\.LoadsACpu.*"
  "MixKernel\\.LoadsACpu.*")
# ... tests that keep two or more kernels busy ...
set(calorix_two_kernels
  "EveryCpuTest\\.(AKernelEnded|NoKernelOf).*"
  "LauncherRunTest\\.(SingleRun|ClosingTheWindow|HandleCount).*"
  "LauncherCommandLineTest\\.AbbruchOrClosing.*"
  "InterruptedRunTest\\.(AKilledRunOnEveryCpu|ASecondLauncher).*"
  "LauncherFailureTest\\.(AKernelEnded|AKernelThatComputes|APcThatSlept).*"
  "MemoryLoadTest\\..*"
  "FftTest\\.EachFftWay.*"
  "MixTest\\..*"
  "CoreByCoreTest\\.LastRingsum.*")
# ... and tests that keep one kernel busy (or a stand-in that computes).
# The core-by-core minute is among them: it judges its kernels' load by
# the time they ran or were ready to run, which a kernel beside them does
# not change.
set(calorix_one_kernel
  "CoreByCoreTest\\.EachCoreInTurn.*"
  "ClockTest\\.TheHintPanel.*"
  "LauncherRunTest\\..*"
  "LauncherCommandLineTest\\.(TwoLaunchers|WithoutStart).*"
  "CoreByCoreTest\\.(ARunCutOff|AKernelEndedFromOutside|NoKernelOutlives).*"
  "InterruptedRunTest\\.(AKilledRunIsReported|ARunThatEnds|TheLogGets).*"
  "LauncherFailureTest\\.AKernelWhosePasses.*"
  "TaskbarTest\\.(AMinutesRun|AbbruchClears).*"
  "VectorTest\\.EachVectorWay.*"
  "FftTest\\.(ADigitChanged|AMinuteWithFft).*"
  "DllPlantingTest\\.Neither.*"
  "HardwareErrorTest\\..*")
# Tests that run at the normal priority without a load: they see a given
# second of a run's countdown, which a test at the lower priority could
# miss on a busy machine, or run a stand-in that loads a fifth of a CPU.
set(calorix_calm
  "Dpi[0-9]+\\.ScaledLauncherTest\\.(EveryHintAndState|HintsKeysAndARun).*"
  "LauncherSoundTest\\..*")
# Tests that read the CPU's clock, and must not run beside a build.
set(calorix_clock
  "ClockTest\\.ABusyProgram.*")
# Tests that run alone: the memory load at its default size takes all the
# RAM but the reserve it leaves Windows, and Wine's programs beside it
# would be paged out and crawl (a message box took over ten seconds).
set(calorix_alone
  "MemoryLoadTest\\.AMinuteAtTheDefaultSize.*")
# Tests that hand an address or a page to the browser: one stand-in
# records what it is given, in one file for all.
set(calorix_browser
  "LauncherTest\\.(LogoClick|AfterARun).*"
  "LauncherInFolderTest\\.TheEndsMessage.*")
# Tests that take a minute or more: started first, so that the short ones
# fill the gaps between them rather than wait at the end.
set(calorix_long
  "CoreByCoreTest\\.(EachCoreInTurn|ARunCutOff).*"
  "LauncherFailureTest\\.TwoBusyKernels.*"
  "EveryCpuTest\\.OneMinute.*"
  "TaskbarTest\\.AMinutesRun.*"
  "DllPlantingTest\\.Neither.*"
  "LauncherSoundTest\\..*"
  "InterruptedRunTest\\.AKilledRun.*"
  "FftTest\\.AMinuteWithFft.*"
  "MemoryLoadTest\\.(AMinuteAtTheDefaultSize|BitsTurned).*")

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
  set(calm "")
  calorix_matches("${test}" calorix_measure)
  if(matched)
    set(load "load:2")
    set(calm "calm:2")
  else()
    calorix_matches("${test}" calorix_two_kernels)
    set(two ${matched})
    calorix_matches("${test}" calorix_one_kernel)
    if(two)
      set(load "load:2")
    elseif(matched)
      set(load "load:1")
    else()
      set(load "")
      calorix_matches("${test}" calorix_calm)
      if(matched)
        set(calm "calm:1")
      endif()
    endif()
  endif()
  set(resources "")
  if(windowed AND (load OR calm))
    set(resources "load_desktops:1")
  elseif(windowed)
    set(resources "desktops:1")
  endif()
  list(APPEND resources ${load} ${calm})
  calorix_matches("${test}" calorix_clock)
  if(matched)
    list(APPEND resources "build:1")
  endif()
  list(JOIN resources "," resources)
  set(resources "${resources}" PARENT_SCOPE)
endfunction()

# The core-by-core minute writes the report the browser then reads
# (tests/wine/report_in_browser.sh).
set(calorix_report_writer "CoreByCoreTest\\.EachCoreInTurn.*")
# The memory minute with bits turned writes the report of its wrong words
# the browser reads (tests/wine/memory_report_in_browser.sh).
set(calorix_memory_report_writer "MemoryLoadTest\\.BitsTurned.*")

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
    calorix_matches("${calorix_test}" calorix_report_writer)
    if(matched)
      set_tests_properties("${calorix_test}" PROPERTIES FIXTURES_SETUP core_by_core_report)
    endif()
    calorix_matches("${calorix_test}" calorix_memory_report_writer)
    if(matched)
      set_tests_properties("${calorix_test}" PROPERTIES FIXTURES_SETUP memory_errors_report)
    endif()
    calorix_matches("${calorix_test}" calorix_browser)
    if(matched)
      set_tests_properties("${calorix_test}" PROPERTIES RESOURCE_LOCK "browser")
    endif()
    calorix_matches("${calorix_test}" calorix_alone)
    if(matched)
      set_tests_properties("${calorix_test}" PROPERTIES RUN_SERIAL TRUE)
    endif()
  endforeach()
endforeach()
