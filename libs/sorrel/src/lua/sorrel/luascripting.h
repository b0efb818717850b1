/* The catalogue of installed Lua scripts.
 *
 * A script file describes itself with a call of the global function
 * "sorrel" with a table, normally its first statement:
 *
 *   sorrel { type = "SessionInit", name = "Band Tracking",
 *            author = "...", description = [[...]] }
 *
 * "type" is one of the LuaScriptInfo::ScriptType names (type2str) and
 * "name" is required; "author", "license", "category" and "description"
 * are optional texts. An editor action also offered when adding tracks
 * says route_setup = true; one offered as a session template says
 * session_setup = true.
 *
 * LuaScripting lists, per type, the scripts found in the user's script
 * folder (user_script_dir) and in the program's own script folders (the
 * data search path's "scripts"), sorted by Sorter. Only the descriptor of
 * a file is evaluated while scanning, in a sandboxed interpreter of a
 * child process that stops at the descriptor call; a script that runs
 * too long, takes too much memory or does not finish in time before it is
 * skipped with a warning.
 *
 * Instance parameters are declared by a function of the script
 * (LuaScriptParams below).
 *
 * Call from one non-audio thread at a time (the GUI thread); scanning
 * reads the folders and allocates. */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <kiln/search_path.h>
#include <kiln/signals.h>

class LuaState;
namespace luabridge {
class LuaRef;
}

namespace SORREL {

class LuaScriptInfo
{
public:
	enum ScriptType {
		Invalid = 0,
		DSP = 1,
		Session = 2,
		EditorHook = 3,
		EditorAction = 4,
		Snippet = 5,
		SessionInit = 6,
	};

	/* flag bits of an editor action */
	enum ScriptSubType {
		None = 0x00,
		RouteSetup = 0x01,
		SessionSetup = 0x02,
	};

	/* the descriptor's name of a type; str2type is its inverse, ignoring
	 * letter case, and gives Invalid for any other text */
	static std::string type2str (ScriptType);
	static ScriptType str2type (std::string const&);

	LuaScriptInfo (ScriptType t, std::string const& n, std::string const& p, uint32_t st = None)
		: type (t)
		, subtype (st)
		, name (n)
		, path (p)
	{
	}

	ScriptType type;
	uint32_t subtype;
	std::string name;
	std::string path; // empty for a text that came from no file
	std::string author;
	std::string license;
	std::string category;
	std::string description;
};

typedef boost::shared_ptr<LuaScriptInfo> LuaScriptInfoPtr;
typedef std::vector<LuaScriptInfoPtr> LuaScriptList;

/* One parameter of a script instance, as a script's parameter function
 * declares it (LuaScriptParams). */
class LuaScriptParam
{
public:
	LuaScriptParam (std::string const& n, std::string const& t, std::string const& d, bool o, bool p)
		: name (n)
		, title (t)
		, dflt (d)
		, optional (o)
		, preseeded (p)
		, is_set (false)
		, value (d)
	{
	}

	std::string name;
	std::string title;
	std::string dflt;
	bool optional;
	bool preseeded; // the value needs no question
	bool is_set;    // an optional parameter that was switched on
	std::string value;
};

typedef boost::shared_ptr<LuaScriptParam> LuaScriptParamPtr;
typedef std::vector<LuaScriptParamPtr> LuaScriptParamList;

/* A script declares its instance parameters with a function (by name, e.g.
 * "action_params") returning a table keyed by parameter name:
 *
 *   function action_params ()
 *     return { ["unit"] = { title = "Unit", default = "ms", optional = true } }
 *   end
 *
 * each entry with a text "title", an optional "default" (text or number),
 * and the flags "optional" and "preseeded". The list is sorted by name. */
namespace LuaScriptParams {

/* the parameters of the script file at path (file true) or of the script
 * text (file false), evaluated in the given interpreter; a script that
 * does not run or declares nothing gives an empty list */
LuaScriptParamList script_params (LuaState&, std::string const& path_or_script, std::string const& function,
				  bool file = true);
/* the same in a sandboxed interpreter of its own */
LuaScriptParamList script_params (LuaScriptInfoPtr const&, std::string const& function);
LuaScriptParamList script_params (std::string const& script, std::string const& function, bool file);

/* the instance's arguments into a Lua table: every required parameter,
 * and the optional ones that are set */
void params_to_ref (luabridge::LuaRef* table, LuaScriptParamList const&);
/* each parameter's value (marking it set) from a table of arguments */
void ref_to_params (LuaScriptParamList&, luabridge::LuaRef* table);

} // namespace LuaScriptParams

class LuaScripting
{
public:
	static LuaScripting& instance ();

	/* the scripts of one type, in Sorter order; scans on first use and
	 * after refresh (false) */
	LuaScriptList& scripts (LuaScriptInfo::ScriptType);

	/* forgets the lists; with true scans at once and emits
	 * scripts_changed, else the next scripts () call scans */
	void refresh (bool run_scan = false);

	/* the first script of that type and name, or null */
	LuaScriptInfoPtr by_name (std::string const& name, LuaScriptInfo::ScriptType);
	/* the listed script whose file is at path, or null */
	LuaScriptInfoPtr by_path (std::string const& path);

	/* the descriptor of a script text; null when the text does not
	 * compile, names no valid type or has no name */
	static LuaScriptInfoPtr script_info (std::string const& script);

	/* true when the text compiles as a Lua chunk */
	static bool try_compile (std::string const& script);

	/* a chunk that sets the global fp to the bytecode of the function
	 * that running the text leaves in the global ffn, or empty when it
	 * leaves none there (or fails to run). The text runs in a sandboxed
	 * interpreter of its own, where the descriptor call does nothing. */
	static std::string get_factory_bytecode (std::string const& script, std::string const& ffn = "factory",
						 std::string const& fp = "f");

	/* the user's own scripts, created when missing (empty when the
	 * configuration folder cannot be made) */
	static std::string user_script_dir ();
	/* the program's own script folders, those that exist */
	static Kiln::Searchpath system_script_dirs ();
	/* true when path names a file inside one of system_script_dirs,
	 * after resolving links */
	static bool is_system_script (std::string const& path);

	/* by name, ignoring letter case, then by name and path */
	struct Sorter {
		bool operator() (LuaScriptInfoPtr const& a, LuaScriptInfoPtr const& b) const;
	};

	Kiln::Signal0<void> scripts_changed;

private:
	LuaScripting () {}
	LuaScripting (LuaScripting const&) = delete;

	void scan ();
	static void list_folder (std::string const& folder, std::vector<std::string>& paths,
				 std::vector<std::string>& texts);

	bool _scanned = false;
	std::map<LuaScriptInfo::ScriptType, LuaScriptList> _lists;
};

} // namespace SORREL
