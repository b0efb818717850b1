/* What bounding the script scan costs at start-up: the catalogue scans
   its folders in one child process; a process per script and reading the
   descriptors in this process are the references. The second argument is
   memory this process holds (MB, touched), since a fork copies the page
   tables of a program the size of the GUI. */

#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "sorrel/luascripting.h"
#include "sorrel/luastate.h"

using SORREL::LuaScriptInfo;
using SORREL::LuaScripting;

namespace {

std::string
script_text (int i)
{
	return "sorrel { type = 'EditorAction', name = 'Script " + std::to_string (i) +
	       "', author = 'bench', description = [[does nothing]] }\n"
	       "function factory () return function () end end\n";
}

/* a user script folder of n scripts and no program folder */
struct Folder {
	std::string root;
	Folder (int n)
	{
		char t[] = "/tmp/mz-lua-scan-bench-XXXXXX";
		root = mkdtemp (t);
		setenv ("XDG_CONFIG_HOME", (root + "/cfg").c_str (), 1);
		setenv ("SORREL_DATA_PATH", (root + "/data").c_str (), 1);
		std::string const dir = LuaScripting::user_script_dir ();
		for (int i = 0; i < n; ++i) {
			Glib::file_set_contents (Glib::build_filename (dir, "s" + std::to_string (i) + ".lua"),
						 script_text (i));
		}
	}
	~Folder ()
	{
		std::string const cmd = "rm -rf '" + root + "'";
		if (system (cmd.c_str ())) {
		}
	}
};

std::vector<char>
ballast (benchmark::State& state)
{
	return std::vector<char> ((size_t) state.range (1) << 20, 1);
}

void
BM_CatalogueScan (benchmark::State& state)
{
	Folder f ((int) state.range (0));
	std::vector<char> held = ballast (state);
	for (auto _ : state) {
		LuaScripting::instance ().refresh (true);
		benchmark::DoNotOptimize (LuaScripting::instance ().scripts (LuaScriptInfo::EditorAction).size ());
	}
}
BENCHMARK (BM_CatalogueScan)->Args ({ 10, 0 })->Args ({ 100, 0 })->Args ({ 100, 300 })->Unit (benchmark::kMillisecond);

/* script_info scans one text per child */
void
BM_ProcessPerScript (benchmark::State& state)
{
	std::vector<char> held = ballast (state);
	for (auto _ : state) {
		for (int i = 0; i < state.range (0); ++i) {
			benchmark::DoNotOptimize (LuaScripting::script_info (script_text (i)));
		}
	}
}
BENCHMARK (BM_ProcessPerScript)
	->Args ({ 10, 0 })
	->Args ({ 100, 0 })
	->Args ({ 100, 300 })
	->Unit (benchmark::kMillisecond);

/* the unbounded way: each descriptor read in a sandboxed interpreter here */
void
BM_InThisProcess (benchmark::State& state)
{
	for (auto _ : state) {
		for (int i = 0; i < state.range (0); ++i) {
			LuaState lua;
			lua.sandbox (true);
			lua.do_command ("function sorrel (t) end");
			benchmark::DoNotOptimize (lua.do_command (script_text (i)));
		}
	}
}
BENCHMARK (BM_InThisProcess)->Args ({ 10, 0 })->Args ({ 100, 0 })->Unit (benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN ();
