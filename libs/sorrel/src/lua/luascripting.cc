/*
 * Keeps a catalogue of Lua scripts and answers questions about single script texts. scan collects
 * file texts through list_folder, passes them together to scan_descriptors and files the records
 * by type; the lookups run it whenever _scanned is false. Texts asked about on their own go
 * through script_info, which has a cache apart from those lists. The parameter functions run a
 * script, turn the table its function returns into a sorted list, and move argument values to and
 * from Lua tables.
 */
#include "sorrel/luascripting.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <lua5.3/lua.hpp>

#include <kiln/error.h>
#include <kiln/file_utils.h>

#include "luabridge/luabridge.h"

#include "sorrel/luastate.h"
#include "sorrel/sorrel.h"

#include "descriptor_scan.h"

namespace SORREL {

namespace {

struct TypeName {
	LuaScriptInfo::ScriptType type;
	char const* name;
};

// Both conversions read this table, so a new type needs a row here. Invalid has none: it is what
// str2type gives when no row matches.
TypeName const type_names[] = {
	{ LuaScriptInfo::DSP, "DSP" },
	{ LuaScriptInfo::Session, "Session" },
	{ LuaScriptInfo::EditorHook, "EditorHook" },
	{ LuaScriptInfo::EditorAction, "EditorAction" },
	{ LuaScriptInfo::Snippet, "Snippet" },
	{ LuaScriptInfo::SessionInit, "SessionInit" },
};

/* the catalogue's record of a scanned text; null when it has none */
LuaScriptInfoPtr
info_of (ScannedDescriptor const& d, std::string const& path)
{
	if (d.outcome != ScannedDescriptor::Found) {
		if (!d.problem ().empty ()) {
			Kiln::warning << "The Lua script "
				      << (path.empty () ? std::string ("text") : "\"" + path + "\"")
				      << " was skipped: " << d.problem () << endmsg;
		}
		return LuaScriptInfoPtr ();
	}
	LuaScriptInfoPtr info (new LuaScriptInfo (d.type, d.name, path, d.subtype));
	info->author = d.author;
	info->license = d.license;
	info->category = d.category;
	info->description = d.description;
	return info;
}

std::string
resolved (std::string const& p)
{
	// Given a null buffer, realpath allocates the result, hence the free. It fails for a path that
	// does not exist, which gives the empty string.
	if (char* r = realpath (p.c_str (), nullptr)) {
		std::string s (r);
		free (r);
		return s;
	}
	return std::string ();
}

/* the text form of a parameter field: texts as they are, numbers as Lua
 * writes them */
std::string
param_text (lua_State* L, int table, char const* key)
{
	lua_getfield (L, table, key);
	std::string r;
	if (lua_type (L, -1) == LUA_TSTRING || lua_type (L, -1) == LUA_TNUMBER) {
		size_t n = 0;
		// luaL_tolstring pushes a converted copy and leaves the field alone, so the copy is popped
		// here and the field below. The number 20 gives "20"; a boolean or a missing field gives
		// an empty text.
		char const* s = luaL_tolstring (L, -1, &n);
		r.assign (s, n);
		lua_pop (L, 1);
	}
	lua_pop (L, 1);
	return r;
}

} // namespace

std::string
LuaScriptInfo::type2str (ScriptType t)
{
	for (TypeName const& n : type_names) {
		if (n.type == t) {
			return n.name;
		}
	}
	return "Invalid";
}

LuaScriptInfo::ScriptType
LuaScriptInfo::str2type (std::string const& s)
{
	for (TypeName const& n : type_names) {
		if (g_ascii_strcasecmp (n.name, s.c_str ()) == 0) {
			return n.type;
		}
	}
	return Invalid;
}

LuaScripting&
LuaScripting::instance ()
{
	static LuaScripting catalogue;
	return catalogue;
}

bool
LuaScripting::Sorter::operator() (LuaScriptInfoPtr const& a, LuaScriptInfoPtr const& b) const
{
	int const c = g_ascii_strcasecmp (a->name.c_str (), b->name.c_str ());
	if (c != 0) {
		return c < 0;
	}
	// Names that differ only in letter case, such as "Gain" and "gain", still need a fixed order
	// between them.
	if (a->name != b->name) {
		return a->name < b->name;
	}
	/* a user's script goes before a shipped one of the same name, so that
	 * a lookup by name finds the user's wherever the program lies */
	std::string const user = user_script_dir () + "/";
	// The slash that ends user keeps a sibling such as scripts2 from matching. With no user folder
	// the prefix is a bare "/", which absolute paths match alike, so the path decides.
	bool const ua = a->path.compare (0, user.size (), user) == 0;
	bool const ub = b->path.compare (0, user.size (), user) == 0;
	if (ua != ub) {
		return ua;
	}
	return a->path < b->path;
}

std::string
LuaScripting::user_script_dir ()
{
	std::string const c = user_config_directory ();
	if (c.empty ()) {
		return c;
	}
	std::string const d = Glib::build_filename (c, "scripts");
	g_mkdir_with_parents (d.c_str (), 0755);
	return d;
}

Kiln::Searchpath
LuaScripting::system_script_dirs ()
{
	Kiln::Searchpath sp (sorrel_data_search_path ());
	sp.add_subdirectory_to_paths ("scripts");
	Kiln::Searchpath found;
	for (std::string const& d : sp) {
		if (Glib::file_test (d, Glib::FILE_TEST_IS_DIR)) {
			found.add_directory (d);
		}
	}
	return found;
}

bool
LuaScripting::is_system_script (std::string const& path)
{
	std::string const file = resolved (path);
	if (file.empty () || !Glib::file_test (file, Glib::FILE_TEST_IS_REGULAR)) {
		return false;
	}
	for (std::string const& d : system_script_dirs ()) {
		std::string const dir = resolved (d);
		// The match must end at a separator: for the folder /a/scripts, /a/scripts/x.lua passes,
		// while /a/scripts2/x.lua has a 2 where the slash is expected.
		if (!dir.empty () && file.size () > dir.size () + 1 && file.compare (0, dir.size (), dir) == 0 &&
		    file[dir.size ()] == '/') {
			return true;
		}
	}
	return false;
}

LuaScriptInfoPtr
LuaScripting::script_info (std::string const& script)
{
	/* a text that reached its descriptor once does so again: it is not
	 * scanned in a new child each time it is asked of (a hook's record is
	 * asked of at every look); failures are not kept, a busy machine may
	 * have timed one out */
	static std::mutex lock;
	static std::map<std::string, LuaScriptInfo> known;
	{
		std::lock_guard<std::mutex> lm (lock);
		auto const it = known.find (script);
		if (it != known.end ()) {
			// The caller gets a copy, so changing it does not alter the kept record.
			return LuaScriptInfoPtr (new LuaScriptInfo (it->second));
		}
	}
	// The lock is not held during the scan, so a slow child does not block other callers. If two
	// threads scan the same text, emplace keeps the first record.
	LuaScriptInfoPtr const info = info_of (scan_descriptors ({ script }).front (), std::string ());
	if (info) {
		std::lock_guard<std::mutex> lm (lock);
		// Bounds the memory used: with 64 texts kept, a new one drops them all and becomes the
		// only entry.
		if (known.size () >= 64) {
			known.clear ();
		}
		known.emplace (script, *info);
	}
	return info;
}

bool
LuaScripting::try_compile (std::string const& script)
{
	LuaState lua;
	return luaL_loadbufferx (lua.getState (), script.data (), script.size (), "=script", "t") == LUA_OK;
}

namespace {

int
append_dump (lua_State*, void const* p, size_t sz, void* ud)
{
	static_cast<std::string*> (ud)->append (static_cast<char const*> (p), sz);
	return 0;
}

} // namespace

std::string
LuaScripting::get_factory_bytecode (std::string const& script, std::string const& ffn, std::string const& fp)
{
	LuaState lua;
	lua.sandbox (true);
	lua_State* L = lua.getState ();
	lua.do_command ("function sorrel () end");
	if (luaL_loadbufferx (L, script.data (), script.size (), "=script", "t") != LUA_OK ||
	    lua.pcall (0, 0) != LUA_OK) {
		return std::string ();
	}
	lua_getglobal (L, ffn.c_str ());
	/* a C function has no bytecode to hand on */
	if (!lua_isfunction (L, -1) || lua_iscfunction (L, -1)) {
		return std::string ();
	}
	std::string code;
	// Only the function's code is dumped, not the values its upvalues hold. Strip is 0, so debug
	// information stays in.
	if (lua_dump (L, append_dump, &code, 0) != 0 || code.empty ()) {
		return std::string ();
	}
	/* every byte as a decimal escape: the chunk is plain text */
	std::string chunk = fp + " = \"";
	// Room for a backslash, three digits and the null. Lua reads up to three digits, so the
	// padding matters: byte 7 and then byte 49 give \007\049, each escape ending where it should.
	char esc[5];
	for (unsigned char c : code) {
		snprintf (esc, sizeof (esc), "\\%03u", (unsigned) c);
		chunk += esc;
	}
	chunk += "\"";
	return chunk;
}

void
LuaScripting::list_folder (std::string const& folder, std::vector<std::string>& paths, std::vector<std::string>& texts)
{
	if (folder.empty () || !Glib::file_test (folder, Glib::FILE_TEST_IS_DIR)) {
		return;
	}
	std::vector<std::string> files;
	Kiln::find_files_matching_pattern (files, Kiln::Searchpath (folder), "*.lua");
	for (std::string const& f : files) {
		if (!Glib::file_test (f, Glib::FILE_TEST_IS_REGULAR)) {
			continue;
		}
		try {
			// A failed read throws before push_back runs, so neither vector grows and the two stay
			// in step for scan.
			texts.push_back (Glib::file_get_contents (f));
		} catch (Glib::Error const&) {
			continue;
		}
		paths.push_back (f);
	}
}

void
LuaScripting::scan ()
{
	_lists.clear ();
	std::vector<std::string> paths, texts;
	list_folder (user_script_dir (), paths, texts);
	for (std::string const& d : system_script_dirs ()) {
		list_folder (d, paths, texts);
	}
	/* all in one go: one child process for the lot unless a script stops it */
	std::vector<ScannedDescriptor> const found = scan_descriptors (texts);
	// found[i] answers texts[i], which was read from paths[i]; the shared index is what ties a
	// record to its file.
	for (size_t i = 0; i < found.size (); ++i) {
		if (LuaScriptInfoPtr info = info_of (found[i], paths[i])) {
			_lists[info->type].push_back (info);
		}
	}
	for (auto& l : _lists) {
		std::sort (l.second.begin (), l.second.end (), Sorter ());
	}
	_scanned = true;
}

LuaScriptList&
LuaScripting::scripts (LuaScriptInfo::ScriptType type)
{
	if (!_scanned) {
		scan ();
	}
	// The reference leads into _lists and lasts until the next scan clears them. A type without
	// scripts gets an empty list here.
	return _lists[type];
}

void
LuaScripting::refresh (bool run_scan)
{
	// Clearing the flag makes the next lookup scan. Until then the old lists stay in place, and
	// without run_scan no signal goes out.
	_scanned = false;
	if (run_scan) {
		scan ();
		scripts_changed (); /* EMIT SIGNAL */
	}
}

LuaScriptInfoPtr
LuaScripting::by_name (std::string const& name, LuaScriptInfo::ScriptType type)
{
	for (LuaScriptInfoPtr const& s : scripts (type)) {
		// The match is exact, letter case included, although the lists are sorted without regard
		// to case.
		if (s->name == name) {
			return s;
		}
	}
	return LuaScriptInfoPtr ();
}

LuaScriptInfoPtr
LuaScripting::by_path (std::string const& path)
{
	if (!_scanned) {
		scan ();
	}
	for (auto const& l : _lists) {
		for (LuaScriptInfoPtr const& s : l.second) {
			// Compared as written, without resolving links, so path must be spelled as the scan
			// found it.
			if (s->path == path) {
				return s;
			}
		}
	}
	return LuaScriptInfoPtr ();
}

LuaScriptParamList
LuaScriptParams::script_params (LuaState& lua, std::string const& path_or_script, std::string const& function,
				bool file)
{
	LuaScriptParamList rv;
	lua_State* L = lua.getState ();
	int const top = lua_gettop (L);
	lua.do_command ("function sorrel () end");
	int rc = file ? luaL_loadfilex (L, path_or_script.c_str (), "t")
		      : luaL_loadbufferx (L, path_or_script.data (), path_or_script.size (), "=script", "t");
	if (rc == LUA_OK) {
		rc = lua.pcall (0, 0);
	}
	if (rc != LUA_OK) {
		lua_settop (L, top);
		return rv;
	}
	lua_getglobal (L, function.c_str ());
	if (!lua_isfunction (L, -1) || lua.pcall (0, 1) != LUA_OK || !lua_istable (L, -1)) {
		lua_settop (L, top);
		return rv;
	}
	int const t = lua_gettop (L);
	lua_pushnil (L);
	while (lua_next (L, t)) {
		// Testing for a real string first keeps lua_tostring from converting a number key in
		// place, which would confuse the next lua_next.
		if (lua_type (L, -2) == LUA_TSTRING && lua_istable (L, -1)) {
			int const e = lua_gettop (L);
			std::string const name = lua_tostring (L, -2);
			rv.push_back (LuaScriptParamPtr (new LuaScriptParam (
				name, param_text (L, e, "title"), param_text (L, e, "default"),
				lua_flag_field (L, e, "optional"), lua_flag_field (L, e, "preseeded"))));
		}
		lua_pop (L, 1);
	}
	lua_settop (L, top);
	std::sort (rv.begin (), rv.end (),
		   [] (LuaScriptParamPtr const& a, LuaScriptParamPtr const& b) { return a->name < b->name; });
	return rv;
}

LuaScriptParamList
LuaScriptParams::script_params (std::string const& script, std::string const& function, bool file)
{
	LuaState lua;
	lua.sandbox (true);
	return script_params (lua, script, function, file);
}

LuaScriptParamList
LuaScriptParams::script_params (LuaScriptInfoPtr const& info, std::string const& function)
{
	// A record made by script_info has no path, so there is no file to load.
	if (!info || info->path.empty ()) {
		return LuaScriptParamList ();
	}
	return script_params (info->path, function, true);
}

void
LuaScriptParams::params_to_ref (luabridge::LuaRef* table, LuaScriptParamList const& params)
{
	for (LuaScriptParamPtr const& p : params) {
		// An optional parameter that is not set is not written, so its default does not reach the
		// script through this table.
		if (!p->optional || p->is_set) {
			table->set (p->name, p->value);
		}
	}
}

void
LuaScriptParams::ref_to_params (LuaScriptParamList& params, luabridge::LuaRef* table)
{
	if (!table->isTable ()) {
		return;
	}
	for (LuaScriptParamPtr const& p : params) {
		luabridge::LuaRef v = (*table)[p->name];
		// A missing key or a value that is not a string leaves value and is_set as they were.
		if (v.isString ()) {
			p->value = v.cast<std::string> ();
			p->is_set = true;
		}
	}
}

} // namespace SORREL
