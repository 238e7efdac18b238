#pragma once

// Every text the launcher shows, in one place. German, as its users read it.

namespace texts {

inline constexpr wchar_t kTitle[] = L"Quintarel-Calorix III";

// The maker's web site, opened by a click on the logo; its address and the
// logo's hint ("Besuche " and the domain) are made from the domain.
inline constexpr wchar_t kWebSiteDomain[] = L"www.quintarel.example";
inline constexpr wchar_t kLogoHintPrefix[] = L"Besuche ";

// The link to the last run's report, in the logo's corner after a run.
inline constexpr wchar_t kReportCaption[] = L"Bericht";
inline constexpr wchar_t kReportHint[] = L"Öffne den Bericht des letzten Laufs";
// The button of the end's message that opens the report.
inline constexpr wchar_t kOpenReport[] = L"Bericht öffnen";

inline constexpr wchar_t kSliderHint[] = L"Wähle die Dauer der Auslastung";
inline constexpr wchar_t kDualCaption[] = L"Aktiviere Hyper-Threading";
inline constexpr wchar_t kDualHint[] = L"Beide virtuelle CPUs auslasten";
// The ways to load, as the drop-down list offers them. Its first entry and
// hint say what Start loads: one CPU, or two with the second-CPU box ticked.
inline constexpr wchar_t kOneCpuEntry[] = L"Eine CPU";
inline constexpr wchar_t kTwoCpusEntry[] = L"Zwei CPUs";
inline constexpr wchar_t kAllCpusEntry[] = L"Alle CPUs";
inline constexpr wchar_t kCoreByCoreEntry[] = L"Kern für Kern";
inline constexpr wchar_t kOneCpuHint[] = L"Eine CPU auslasten; Windows wählt, welche";
inline constexpr wchar_t kTwoCpusHint[] = L"Zwei CPUs auslasten; Windows wählt, welche";
// The hints say how many: "Alle 16 logischen CPUs auslasten", "Die 8 Kerne
// nacheinander, jeden für die gewählte Dauer".
inline constexpr wchar_t kAllCpusHintPrefix[] = L"Alle ";
inline constexpr wchar_t kAllCpusHintSuffix[] = L" logischen CPUs auslasten";
inline constexpr wchar_t kCoreByCoreHintPrefix[] = L"Die ";
inline constexpr wchar_t kCoreByCoreHintSuffix[] =
    L" Kerne nacheinander, jeden für die gewählte Dauer";
// The same three ways with the vector load, each entry followed by the set
// this PC gets ("Alle CPUs, AVX-512"), each hint saying what it is for.
inline constexpr wchar_t kVectorEntrySeparator[] = L", ";
inline constexpr wchar_t kOneCpuVectorHint[] = L"Eine CPU mit Vektorlast; Windows wählt, welche";
inline constexpr wchar_t kTwoCpusVectorHint[] = L"Zwei CPUs mit Vektorlast; Windows wählt, welche";
inline constexpr wchar_t kAllCpusVectorHintPrefix[] = L"Alle ";
inline constexpr wchar_t kAllCpusVectorHintSuffix[] = L" CPUs mit Vektorlast: die meiste Wärme";
inline constexpr wchar_t kCoreByCoreVectorHintPrefix[] = L"Die Vektoreinheiten der ";
inline constexpr wchar_t kCoreByCoreVectorHintSuffix[] = L" Kerne nacheinander";
// Core by core the load changes (but for /ohne-lastwechsel), and the hints
// say so instead: "Die 8 Kerne nacheinander, mit Lastwechseln", "Die
// Vektoreinheiten der 8 Kerne, mit Lastwechseln".
inline constexpr wchar_t kLoadChangesHintSuffix[] = L" Kerne nacheinander, mit Lastwechseln";
inline constexpr wchar_t kVectorLoadChangesHintSuffix[] = L" Kerne, mit Lastwechseln";
// The same three ways with the FFT load, each entry followed by the load's
// name ("Alle CPUs, FFT (AVX-512)", run::LoadName), each hint saying what
// it tests: the floating-point units fed from each level of the caches and
// from the RAM.
// No longer than the other groups' hints, so that the window stays as wide.
inline constexpr wchar_t kOneCpuFftHint[] = L"Eine CPU: FFT von L1 bis RAM; Windows wählt";
inline constexpr wchar_t kTwoCpusFftHint[] = L"Zwei CPUs: FFT von L1 bis RAM; Windows wählt";
inline constexpr wchar_t kAllCpusFftHintPrefix[] = L"Alle ";
inline constexpr wchar_t kAllCpusFftHintSuffix[] = L" CPUs mit FFT: Rechenwerke, Caches, RAM";
inline constexpr wchar_t kCoreByCoreFftHintPrefix[] = L"Die ";
inline constexpr wchar_t kCoreByCoreFftHintSuffix[] = L" Kerne nacheinander: FFT von L1 bis RAM";
inline constexpr wchar_t kFftLoadChangesHintSuffix[] =
    L" Kerne: FFT von L1 bis RAM, mit Lastwechseln";
// The same three ways with the application mix ("Alle CPUs,
// Anwendungsmix"), each hint saying what it is for; no longer than the
// others.
inline constexpr wchar_t kOneCpuMixHint[] = L"Eine CPU rechnet wie Anwendungen; Windows wählt";
inline constexpr wchar_t kTwoCpusMixHint[] = L"Zwei CPUs rechnen wie Anwendungen; Windows wählt";
inline constexpr wchar_t kAllCpusMixHintPrefix[] = L"Alle ";
inline constexpr wchar_t kAllCpusMixHintSuffix[] = L" CPUs rechnen wie Anwendungen, im Wechsel";
inline constexpr wchar_t kCoreByCoreMixHintPrefix[] = L"Die ";
inline constexpr wchar_t kCoreByCoreMixHintSuffix[] = L" Kerne nacheinander: wie Anwendungen";
inline constexpr wchar_t kMixLoadChangesHintSuffix[] = L" Kerne: wie Anwendungen, mit Lastwechseln";
// Core by core with the other cores loaded in bursts: why it is worth a run.
inline constexpr wchar_t kAroundEntrySuffix[] = L", Last ringsum";
inline constexpr wchar_t kAroundHint[] = L"Wie im Spiel: die übrigen Kerne in Stößen belastet";
// The memory load on every CPU; its hint names the size it would test
// ("Den Arbeitsspeicher prüfen: 19,5 GB mit allen 16 CPUs", run::MemoryHint).
inline constexpr wchar_t kMemoryEntry[] = L"Arbeitsspeicher";
// The same warm and busy: the vector load on the CPUs beside it.
inline constexpr wchar_t kMemoryUnderLoadEntry[] = L"Arbeitsspeicher unter Last";
inline constexpr wchar_t kMemoryUnderLoadHint[] = L"Arbeitsspeicher warm und unter Last prüfen";
inline constexpr wchar_t kStartCaption[] = L"Start";
inline constexpr wchar_t kStartHint[] = L"Starte Auslastung";
inline constexpr wchar_t kStopCaption[] = L"Abbruch";
inline constexpr wchar_t kStopHint[] = L"Brich Auslastung vorzeitig ab";

// State shown in the status bar's right-hand panel between runs. The states
// of a run ("Abgebrochen", "Beendet") belong to the run: see load_run.h.
inline constexpr wchar_t kReady[] = L"Bereit";

}  // namespace texts
