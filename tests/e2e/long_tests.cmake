# Read by CTest after the discovered tests: the tests that wait longest (a real minute for the
# refresh timer, the tool's timeout for a hung run) start first, so that `ctest -j` runs the
# others beside them instead of leaving them to run alone at the end.
set_tests_properties(
  "e2e.Launch.TheStatusIsRefreshedEveryMinuteWithoutBeingAsked"
  "e2e.FaultyTool.HangingToolIsStoppedWhileTheApplicationKeepsAnswering"
  PROPERTIES COST 1000)
