/*
 * Runs the export profile manager against throwaway folders and checks the lists it keeps, the
 * files it writes and the file names it plans. Tests that touch the disk make a Folder first and
 * their managers after it, and some open a second manager on the same folder to prove that what
 * was written can be read back. The states a manager hands out are the ones it lists, so a test
 * changes an output through its state and reads the result through the manager. two_outputs()
 * gives the preset test a known starting point, and Plannable gives the planning tests a manager
 * that is ready to export until a case spoils something. No audio is written: the one call to
 * prepare_for_export() is expected to throw.
 */
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "kiln/xml++.h"
#include "sorrel/export_channel.h"
#include "sorrel/export_profile_manager.h"
#include "sorrel/export_profile_store.h"

using SORREL::ExportFilename;
using SORREL::ExportFilenamePtr;
using SORREL::ExportFormatBase;
using SORREL::ExportFormatSpecification;
using SORREL::ExportFormatSpecPtr;
using SORREL::ExportProfileManager;

namespace {

// A fresh folder that is deleted with all its content at the end of the scope. Declare it before
// the managers that use it, since locals are destroyed in reverse order and the folder then
// outlives them.
struct Folder {
	std::string path;
	Folder ()
	{
		// mkdtemp() writes the chosen name over the X characters, so the template has to be a
		// writable array and not a string literal.
		char t[] = "/tmp/mz-export-manager-XXXXXX";
		path = mkdtemp (t);
	}
	~Folder () { std::system (("rm -rf '" + path + "'").c_str ()); }
};

} // namespace

TEST (ExportProfileManager, EmptyOutputListsAreAProgrammingErrorOfTheCaller)
{
	ExportProfileManager m;
	// The unary plus turns each captureless lambda into a plain function pointer. Without it the
	// two lambdas would have different types and the braced list could not be deduced.
	for (auto read : { +[] (ExportProfileManager& m) { m.get_formats (); },
			   +[] (ExportProfileManager& m) { m.get_filenames (); } }) {
		try {
			read (m);
			// Reached when the read returns normally. An exception of an unrelated type is not
			// caught here and fails the test through the framework.
			ADD_FAILURE () << "no error";
		} catch (std::runtime_error const& e) {
			EXPECT_STREQ ("Programming error: Uninitialized list in ExportProfileManager", e.what ());
		}
	}
}

/* a copy is an output of its own: same choices, changed apart */
TEST (ExportProfileManager, DuplicatedStatesAreAppendedCopiesAndTheLastStateStays)
{
	ExportProfileManager m;
	ExportFormatSpecPtr wav (new ExportFormatSpecification);
	auto f1 = m.add_format_state (wav);
	ExportFormatSpecPtr profile (new ExportFormatSpecification);
	// The chosen profile (format) and the output's own settings are separate objects. A duplicate
	// shares the first and gets its own copy of the second, which the checks below tell apart.
	f1->format = profile;
	auto n1 = m.add_filename_state (ExportFilenamePtr (new ExportFilename ("/tmp")));
	n1->filename->set_label ("mix");

	auto f2 = m.duplicate_format_state (f1);
	auto n2 = m.duplicate_filename_state (n1);
	ASSERT_EQ (2u, m.get_formats ().size ());
	ASSERT_EQ (2u, m.get_filenames ().size ());
	EXPECT_EQ (f2, m.get_formats ().back ());
	EXPECT_EQ (n2, m.get_filenames ().back ());
	EXPECT_EQ (profile, f2->format) << "the same profile chosen";
	EXPECT_EQ (f1->list, f2->list) << "one list of profiles";
	// This compares pointers, not contents. The two settings start out equal, and what matters is
	// that setting FLAC on the copy leaves the first output at WAV.
	ASSERT_NE (f1->settings, f2->settings);
	f2->settings->set_format_id (ExportFormatBase::F_FLAC);
	EXPECT_EQ (ExportFormatBase::F_WAV, f1->settings->format_id ());
	EXPECT_EQ ("mix", n2->filename->get_label ());
	n2->filename->set_label ("other");
	EXPECT_EQ ("mix", n1->filename->get_label ());

	// Removal returns true for a listed state as long as another one remains. Here f1 goes and f2
	// is left alone, so removing f2 is refused; that refusal keeps get_formats() from meeting the
	// empty list it throws on.
	EXPECT_TRUE (m.remove_format_state (f1));
	EXPECT_TRUE (m.remove_filename_state (n1));
	EXPECT_FALSE (m.remove_format_state (f1)) << "not listed any more";
	EXPECT_FALSE (m.remove_format_state (f2)) << "the only one";
	EXPECT_FALSE (m.remove_filename_state (n2));
	EXPECT_EQ (f2, m.get_formats ().front ());
	EXPECT_EQ (n2, m.get_filenames ().front ());
}

TEST (ExportProfileManager, ProfilesAreMadeStoredRevertedAndRemovedWithNotice)
{
	Folder folder;
	ExportProfileManager m (folder.path);
	int notices = 0;
	Kiln::ScopedConnection c;
	// The lambda holds notices by reference, which works because the counter is declared before
	// the connection and so is destroyed after it.
	m.ProfileListChanged.connect_same_thread (c, [&notices] () { ++notices; });
	// The state is added before any profile exists. Finding the new profile in state->list later
	// shows that the state shares the manager's list and did not take a snapshot of it.
	auto state = m.add_format_state (ExportFormatSpecPtr ());
	ExportFormatSpecPtr original (new ExportFormatSpecification);
	original->set_format_id (ExportFormatBase::F_FLAC);
	original->set_id ("orig");

	// The new profile takes over the choices of the given one (FLAC) but gets an id of its own.
	// The id becomes the file name on saving, so keeping "orig" would make two profiles claim one
	// file.
	ExportFormatSpecPtr f = m.get_new_format (original);
	EXPECT_EQ (1, notices);
	ASSERT_EQ (1u, m.get_format_profiles ().size ());
	EXPECT_EQ (f, m.get_format_profiles ().front ());
	EXPECT_EQ (ExportFormatBase::F_FLAC, f->format_id ());
	EXPECT_NE ("orig", f->id ());
	EXPECT_TRUE (SORREL::ExportProfileStore::valid_id (f->id ()));
	EXPECT_EQ (f, state->list->front ()) << "the states see the manager's list";

	const std::string path = m.save_format_to_disk (f);
	EXPECT_EQ (folder.path + "/" + f->id () + ".format", path) << m.errors ();
	EXPECT_EQ (0, access (path.c_str (), R_OK));
	EXPECT_EQ (2, notices) << "a saved profile may show otherwise";
	// Changed in memory only, so the file still says FLAC. Reverting reads it back into the same
	// object, and f stays valid for whoever holds it.
	f->set_format_id (ExportFormatBase::F_AIFF);
	m.revert_format_profile (f);
	EXPECT_EQ (ExportFormatBase::F_FLAC, f->format_id ()) << "as stored";

	ExportProfileManager next (folder.path);
	next.load_format_profiles ();
	ASSERT_EQ (1u, next.get_format_profiles ().size ()) << next.errors ();
	EXPECT_EQ (f->id (), next.get_format_profiles ().front ()->id ());

	// Chosen by an output before it is removed, to show that removal also clears the choice and
	// deletes the file.
	state->format = f;
	m.remove_format_profile (f);
	// One notice each for making, saving and removing. The exact count also shows that the revert
	// in between sent none.
	EXPECT_EQ (3, notices);
	EXPECT_TRUE (m.get_format_profiles ().empty ());
	EXPECT_FALSE (state->format) << "a removed profile is chosen by none";
	EXPECT_NE (0, access (path.c_str (), F_OK));

	/* a folder that cannot be made: nothing written, and said why */
	ExportProfileManager bad ("/proc/no/such/folder");
	// A null original is accepted and still gives a profile. The save then fails because folders
	// cannot be made under /proc, even by root; failure is an empty path plus a text in errors().
	EXPECT_EQ ("", bad.save_format_to_disk (bad.get_new_format (ExportFormatSpecPtr ())));
	EXPECT_NE ("", bad.errors ());
}

namespace {

/* two outputs: a FLAC profile with a labelled name, and no profile with a
 * dated name in another folder */
void
two_outputs (ExportProfileManager& m, ExportFormatSpecPtr profile)
{
	// Clearing first makes the result exactly two outputs, whatever the manager held before.
	// Formats and file names are added in turn, so an output is the pair at the same position in
	// both lists.
	m.clear_outputs ();
	m.add_format_state (ExportFormatSpecPtr ())->format = profile;
	ExportFilenamePtr a (new ExportFilename ("/tmp/out"));
	a->set_label ("mix");
	a->with_revision = true;
	a->revision = 7;
	m.add_filename_state (a);
	m.add_format_state (ExportFormatSpecPtr ());
	ExportFilenamePtr b (new ExportFilename ("/tmp/other"));
	// Apart from the empty label, what is set on this name is read back by check_outputs in the
	// preset test. A field added here needs its check there too.
	b->set_label ("");
	b->include_label = false;
	b->with_session_name = true;
	b->with_timespan_name = false;
	b->set_date_format (ExportFilename::D_ISO);
	b->set_time_format (ExportFilename::T_Delim);
	m.add_filename_state (b);
}

std::string
file_text (std::string const& path)
{
	// A file that cannot be opened gives an empty string, so callers cannot tell a missing file
	// from an empty one.
	std::ifstream in (path);
	std::stringstream s;
	s << in.rdbuf ();
	return s.str ();
}

} // namespace

/* A preset keeps every output (its profile and its file name) in the
 * folder, lists by name, loads back into the manager (here and in the
 * next window), takes the window's own part through the hooks, and goes
 * when removed. */
TEST (ExportProfileManager, PresetsAreSavedListedLoadedAndRemoved)
{
	Folder folder;
	ExportProfileManager m (folder.path);
	ExportFormatSpecPtr flac = m.get_new_format (ExportFormatSpecPtr ());
	flac->set_format_id (ExportFormatBase::F_FLAC);
	// The profile has to be on disk too, because a second manager on this folder later looks it up
	// by id when it loads the preset.
	ASSERT_NE ("", m.save_format_to_disk (flac)) << m.errors ();
	std::string window_part = "spans A";
	ExportProfileManager::PresetHooks hooks;
	// window_part is captured by reference and read at the moment of saving. Changing it after the
	// save must not alter what the preset file holds.
	hooks.save = [&window_part] (XMLNode& n) { n.add_child ("Span")->set_property ("id", window_part); };
	std::string window_read;
	bool outputs_read = false;
	hooks.load = [&] (XMLNode const& n, bool outputs) {
		outputs_read = outputs;
		// ASSERT_TRUE leaves the lambda and not the test, and it compiles because the lambda
		// returns void. The same goes for the assertions in check_outputs.
		ASSERT_TRUE (n.child ("Span"));
		n.child ("Span")->get_property ("id", window_read);
	};
	m.set_preset_hooks (hooks);

	two_outputs (m, flac);
	SORREL::ExportPresetPtr p = m.new_preset ("Zeta mix");
	ASSERT_TRUE (p) << m.errors ();
	EXPECT_EQ (p, m.current_preset ());
	ASSERT_TRUE (m.new_preset ("Alpha stems")) << m.errors ();
	ASSERT_EQ (2u, m.get_presets ().size ());
	EXPECT_EQ ("Alpha stems", m.get_presets ().front ()->name ()) << "by name";
	EXPECT_EQ (p, m.get_presets ().back ()) << "still the same object";
	// The path is built from the id and not from the name, so it still points to this preset after
	// it is renamed to "Omega mix".
	const std::string path = folder.path + "/" + p->id () + SORREL::ExportProfileStore::preset_suffix;
	EXPECT_NE (std::string::npos, file_text (path).find ("Zeta mix"));

	/* the outputs change; loading brings both back as they were */
	m.clear_outputs ();
	// One output with other values replaces the two, so a load that did nothing would fail on the
	// list sizes alone.
	m.add_format_state (ExportFormatSpecPtr ());
	m.add_filename_state (ExportFilenamePtr (new ExportFilename ("/elsewhere")));
	window_part = "changed";
	// After this load p is the current preset. save_preset() and remove_preset() further down are
	// not told which preset to use and work on p.
	ASSERT_TRUE (m.load_preset (p));
	EXPECT_TRUE (outputs_read);
	EXPECT_EQ ("spans A", window_read);
	auto check_outputs = [] (ExportProfileManager& m, ExportFormatSpecPtr const& profile_wanted) {
		ASSERT_EQ (2u, m.get_formats ().size ());
		ASSERT_EQ (2u, m.get_filenames ().size ());
		ASSERT_TRUE (m.get_formats ().front ()->format);
		// Ids are compared because the second manager holds its own profile objects, read from
		// disk, and the pointers would differ there.
		EXPECT_EQ (profile_wanted->id (), m.get_formats ().front ()->format->id ());
		EXPECT_FALSE (m.get_formats ().back ()->format);
		ExportFilename const& a = *m.get_filenames ().front ()->filename;
		ExportFilename const& b = *m.get_filenames ().back ()->filename;
		EXPECT_EQ ("/tmp/out", a.get_folder ());
		EXPECT_EQ ("mix", a.get_label ());
		EXPECT_TRUE (a.with_revision);
		EXPECT_EQ (7u, a.revision);
		EXPECT_EQ ("/tmp/other", b.get_folder ());
		EXPECT_FALSE (b.include_label);
		EXPECT_TRUE (b.with_session_name);
		EXPECT_FALSE (b.with_timespan_name);
		EXPECT_EQ (ExportFilename::D_ISO, b.date_format);
		EXPECT_EQ (ExportFilename::T_Delim, b.time_format);
	};
	check_outputs (m, flac);

	/* saved again under a new name: the same file, renamed in the list */
	ASSERT_EQ (p, m.save_preset ("Omega mix"));
	EXPECT_EQ ("Omega mix", p->name ());
	EXPECT_EQ (2u, m.get_presets ().size ());

	ExportProfileManager next (folder.path);
	// Profiles are loaded as well as presets: the check below takes the first profile of this
	// manager and expects the preset's first output to have chosen it.
	next.load_format_profiles ();
	next.load_presets ();
	ASSERT_EQ (2u, next.get_presets ().size ()) << next.errors ();
	EXPECT_FALSE (next.current_preset ()) << "none chosen yet";
	// The list is sorted by name, so the last entry is "Omega mix" and not "Alpha stems".
	ASSERT_TRUE (next.load_preset (next.get_presets ().back ()));
	check_outputs (next, next.get_format_profiles ().front ());

	/* removing takes the current one from the list and the folder */
	m.remove_preset ();
	EXPECT_FALSE (m.current_preset ());
	ASSERT_EQ (1u, m.get_presets ().size ());
	EXPECT_EQ ("Alpha stems", m.get_presets ().front ()->name ());
	EXPECT_NE (0, access (path.c_str (), F_OK));
	/* the other window's copy is gone from its folder: it says so */
	EXPECT_FALSE (next.load_preset (next.get_presets ().back ()));
	// This manager still listed two presets. The failed load dropped the one whose file is gone,
	// leaving one.
	EXPECT_EQ (1u, next.get_presets ().size ());

	ExportProfileManager bad ("/proc/no/such/folder");
	EXPECT_FALSE (bad.new_preset ("x"));
	EXPECT_NE ("", bad.errors ());
	// A preset that could not be written is not left in the list either.
	EXPECT_TRUE (bad.get_presets ().empty ());
}

/* A preset file as earlier versions wrote it still loads; a damaged one
 * is left out with a message and stays on disk as it was, and the others
 * load. */
TEST (ExportProfileManager, OldPresetFilesLoadAndDamagedOnesAreRefused)
{
	Folder folder;
	const std::string good = folder.path + "/0b4f-old.preset";
	const std::string damaged = folder.path + "/1c5a-damaged.preset";
	// Cut off inside an attribute value, so it is not well-formed XML and no parser can accept it.
	const std::string garbage = "<ExportPreset id=\"1c5a-damaged\" name=\"Half";
	{
		// Each stream is a temporary that is flushed and closed at the end of its statement, so
		// both files are complete before the manager reads the folder.
		std::ofstream (good)
			<< "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
			   "<ExportPreset id=\"0b4f-old\" name=\"Old one\">"
			   "<Format type=\"1\" depth=\"0\" rate=\"2\"/>"
			   "<Filename folder=\"/tmp/old\" label=\"take\" span-name=\"false\" session-name=\"true\"/>"
			   "<Span id=\"session\"/></ExportPreset>\n";
		std::ofstream (damaged) << garbage;
	}
	ExportProfileManager m (folder.path);
	m.add_format_state (ExportFormatSpecPtr ());
	// An output that the old preset has to replace. If loading appended instead, there would be
	// two file names and the first would point to /now.
	m.add_filename_state (ExportFilenamePtr (new ExportFilename ("/now")));
	m.load_presets ();
	ASSERT_EQ (1u, m.get_presets ().size ());
	EXPECT_EQ ("Old one", m.get_presets ().front ()->name ());
	// The message holds the full path, so the user can find the damaged file.
	EXPECT_NE (std::string::npos, m.errors ().find (damaged)) << m.errors ();
	EXPECT_EQ (garbage, file_text (damaged)) << "nothing lost";

	ASSERT_TRUE (m.load_preset (m.get_presets ().front ()));
	ASSERT_EQ (1u, m.get_filenames ().size ());
	ExportFilename const& f = *m.get_filenames ().front ()->filename;
	EXPECT_EQ ("/tmp/old", f.get_folder ());
	EXPECT_EQ ("take", f.get_label ());
	EXPECT_TRUE (f.with_session_name);
	EXPECT_FALSE (f.with_timespan_name);
}

/* the window's manager is set up in one call, whatever the folder holds */
TEST (ExportProfileManager, LoadingTheProfileLeavesNoListEmptyForEveryKindOfExport)
{
	Folder folder;
	{
		ExportProfileManager first (folder.path);
		ExportFormatSpecPtr flac = first.get_new_format (ExportFormatSpecPtr ());
		flac->set_format_id (ExportFormatBase::F_FLAC);
		ASSERT_NE ("", first.save_format_to_disk (flac)) << first.errors ();
		first.add_format_state (ExportFormatSpecPtr (new ExportFormatSpecification));
		first.add_filename_state (ExportFilenamePtr (new ExportFilename (folder.path)));
		ASSERT_TRUE (first.new_preset ("Mix")) << first.errors ();
	}
	/* a damaged preset is said, and the lists are filled all the same */
	std::ofstream (folder.path + "/broken" + SORREL::ExportProfileStore::preset_suffix) << "<ExportPreset";

	// The loop relies on the export types having consecutive values between these two. A type
	// added outside that range would not be tested.
	for (int t = ExportProfileManager::SessionExport; t <= ExportProfileManager::StemsExport; ++t) {
		SCOPED_TRACE (t);
		const ExportProfileManager::ExportType type = (ExportProfileManager::ExportType) t;
		ExportProfileManager m (folder.path, type);
		EXPECT_EQ (type, m.type ());
		ExportProfileManager::PresetHooks hooks;
		ExportFormatSpecPtr settings (new ExportFormatSpecification);
		settings->set_format_id (ExportFormatBase::F_FLAC);
		// The hook returns the same object on each call, which lets the test below compare
		// pointers to prove that the hook was used.
		hooks.new_settings = [settings] () { return settings; };
		hooks.new_filename = [&folder] () {
			ExportFilenamePtr n (new ExportFilename (folder.path));
			n->set_label ("hooked");
			return n;
		};
		// The hooks go in before load_profile(), which asks them for the first output when the
		// format and file name lists are empty.
		m.set_preset_hooks (hooks);
		m.load_profile ();
		EXPECT_NE ("", m.errors ()) << "the damaged preset";
		EXPECT_EQ (1u, m.get_format_profiles ().size ());
		EXPECT_EQ (1u, m.get_presets ().size ());
		ASSERT_EQ (1u, m.get_formats ().size ());
		EXPECT_EQ (settings, m.get_formats ().front ()->settings) << "the window's own defaults";
		ASSERT_EQ (1u, m.get_filenames ().size ());
		EXPECT_EQ ("hooked", m.get_filenames ().front ()->filename->get_label ());
		ASSERT_EQ (1u, m.get_channel_configs ().size ());
		EXPECT_EQ (0u, m.get_channel_configs ().front ()->config->get_n_chans ()) << "no session, no master";

		/* loaded again, what the window already holds stays */
		ExportProfileManager::FormatStatePtr kept = m.get_formats ().front ();
		// Loading fills lists that are empty and adds nothing to the others: the format state is
		// still the same object and there is still one channel configuration.
		m.load_profile ();
		EXPECT_EQ (1u, m.get_formats ().size ());
		EXPECT_EQ (kept, m.get_formats ().front ());
		EXPECT_EQ (1u, m.get_channel_configs ().size ());
	}

	/* without hooks the plain defaults stand in */
	ExportProfileManager plain (folder.path);
	plain.load_profile ();
	EXPECT_EQ (1u, plain.get_formats ().size ());
	EXPECT_EQ (1u, plain.get_filenames ().size ());
}

// There is no separate call to clear the range. A new manager has none, and setting 0 to 0 brings
// it back to that, so a range of 480 to 96000 counts and 0 to 0 does not.
TEST (ExportProfileManager, TheSelectionRangeIsNoneAtZeroToZero)
{
	ExportProfileManager m;
	EXPECT_FALSE (m.has_selection_range ());
	m.set_selection_range (480, 96000);
	EXPECT_TRUE (m.has_selection_range ());
	EXPECT_EQ (480, m.selection_start ());
	EXPECT_EQ (96000, m.selection_end ());
	m.set_selection_range (0, 0);
	EXPECT_FALSE (m.has_selection_range ());
}

namespace {

/* a manager with one output (WAV, 16 bit) into folder, one span of the
 * given name, and one mono channel that reads a port */
struct Plannable {
	// The pointers below are the states listed by this manager, so a test case changes the
	// manager's plan by writing through them.
	ExportProfileManager m;
	ExportProfileManager::FormatStatePtr format;
	ExportProfileManager::FilenameStatePtr name;
	ExportProfileManager::TimespanStatePtr spans;
	ExportProfileManager::ChannelConfigStatePtr channels;

	explicit Plannable (std::string const& folder)
	{
		ExportFormatSpecPtr wav (new ExportFormatSpecification);
		wav->set_sample_format (ExportFormatBase::SF_16);
		format = m.add_format_state (wav);
		name = m.add_filename_state (ExportFilenamePtr (new ExportFilename (folder)));
		name->filename->set_label ("mix");
		// With a single span the file is then plainly "mix.wav". Several spans put their names in
		// all the same, as the test of planned files shows.
		name->filename->with_timespan_name = false;
		spans = m.add_timespan_state ();
		channels = m.add_channel_config ();
		boost::shared_ptr<SORREL::PortExportChannel> c (new SORREL::PortExportChannel);
		// A null port is enough: it counts as one channel for planning, and no audio is read here.
		c->add_port (boost::shared_ptr<SORREL::AudioPort> ());
		channels->config->register_channel (c);
	}

	// The span list starts empty, so a test has to add at least one span or get_warnings() reports
	// that none is chosen.
	void add_span (std::string const& n)
	{
		SORREL::ExportTimespanPtr t (new SORREL::ExportTimespan (48000));
		t->set_range (0, 48000);
		t->set_name (n);
		spans->timespans->push_back (t);
	}
};

std::string
joined (std::list<std::string> const& l)
{
	std::string s;
	for (std::string const& t : l) {
		// Two entries "a" and "b" give "a|b", and an empty list gives "". A message told twice
		// would show up as "x|x" and fail the comparison.
		s += (s.empty () ? "" : "|") + t;
	}
	return s;
}

} // namespace

/* What the window shows before an export: each fault once, and the
 * files that are there already. */
TEST (ExportProfileManager, WarningsNameEachFaultAndTheFilesThatWouldBeOverwritten)
{
	Folder dir;
	// The only file already there. Cases that plan "mix.wav" in this folder report it as
	// overwritten; the others rename their output, point elsewhere or have nothing to plan.
	std::ofstream (dir.path + "/mix.wav") << "old";
	struct Case {
		char const* what;
		std::function<void (Plannable&)> set_up;
		char const* errors;
		char const* overwritten;
	};
	Case const cases[] = {
		{ "ready", [] (Plannable& p) { p.name->filename->set_label ("new"); }, "", "" },
		{ "no span", [] (Plannable& p) { p.spans->timespans->clear (); }, "No time span is chosen.", "" },
		{ "no format", [] (Plannable& p) { p.m.clear_outputs (); }, "No format is chosen.", "" },
		{ "no channel", [] (Plannable& p) { p.m.get_channel_configs ().clear (); }, "No channel is chosen.",
		  "" },
		{ "an existing file", [] (Plannable&) {}, "", "/mix.wav" },
		{ "a format error, told once for two outputs",
		  [] (Plannable& p) {
			  p.format->settings->set_format_id (ExportFormatBase::F_FLAC);
			  p.format->settings->set_sample_format (ExportFormatBase::SF_Float);
			  // Duplicated after the settings are changed, since the copy has its own settings and
			  // would otherwise still be a valid WAV. The different labels keep a name clash from
			  // being reported on top of the format error.
			  p.m.duplicate_format_state (p.format);
			  p.m.duplicate_filename_state (p.name)->filename->set_label ("second");
			  p.name->filename->set_label ("first");
		  },
		  "FLAC files cannot hold 32-bit float samples.", "" },
		{ "a folder that is not there",
		  [] (Plannable& p) { p.name->filename->set_folder ("/nonexistent/folder"); },
		  "The folder \"/nonexistent/folder\" does not exist.", "" },
		{ "two outputs of one name",
		  [] (Plannable& p) {
			  // Renamed before duplicating, so that the copy inherits the label and both outputs
			  // lead to the same path.
			  p.name->filename->set_label ("twice");
			  p.m.duplicate_format_state (p.format);
			  p.m.duplicate_filename_state (p.name);
		  },
		  "Two files would be named /twice.wav.", "" },
	};
	for (Case const& c : cases) {
		// A new manager for each case, so one set_up cannot affect the next.
		Plannable p (dir.path);
		p.add_span ("session");
		c.set_up (p);
		ExportProfileManager::WarningsPtr w = p.m.get_warnings ();
		std::string errors = joined (w->errors);
		/* the folder is the test's own */
		for (std::string::size_type at; (at = errors.find (dir.path)) != std::string::npos;) {
			// Each pass removes one occurrence, so the loop ends. "Two files would be named
			// <folder>/twice.wav." becomes "Two files would be named /twice.wav.", which a fixed
			// table can hold.
			errors.erase (at, dir.path.size ());
		}
		EXPECT_EQ (c.errors, errors) << c.what;
		EXPECT_TRUE (w->warnings.empty ()) << c.what;
		// The folder is put in front only when a file is expected, because an empty entry stands
		// for no conflict at all.
		EXPECT_EQ (std::string (c.overwritten).empty () ? "" : dir.path + c.overwritten,
			   joined (w->conflicting_filenames))
			<< c.what;
	}
}

/* Every span is written by every output; several spans and split
 * channels get names that tell their files apart. */
TEST (ExportProfileManager, PlannedFilesAreNamedApartBySpanAndSplitChannel)
{
	Folder dir;
	Plannable p (dir.path);
	p.add_span ("verse");
	p.add_span ("chorus");
	boost::shared_ptr<SORREL::PortExportChannel> c (new SORREL::PortExportChannel);
	c->add_port (boost::shared_ptr<SORREL::AudioPort> ());
	p.channels->config->register_channel (c);
	p.channels->config->set_split (true);
	std::vector<std::string> paths;
	for (auto const& f : p.m.planned_files ()) {
		// The extra 1 skips the slash after the folder, leaving the bare file name.
		paths.push_back (f.path.substr (dir.path.size () + 1));
		// The configuration has two channels, but splitting gives each file one of them.
		EXPECT_EQ (1u, f.channels->get_n_chans ()) << f.path;
		EXPECT_NE (p.channels->config, f.channels) << "a file's channels are its own";
	}
	// Two spans times two split channels make four files. The spans are the outer loop, and
	// channel numbers start at 1 and begin again for each span.
	EXPECT_EQ ((std::vector<std::string> { "mix_verse_1.wav", "mix_verse_2.wav", "mix_chorus_1.wav",
					       "mix_chorus_2.wav" }),
		   paths);
	EXPECT_TRUE (p.m.get_warnings ()->errors.empty ());
}

// The manager is complete apart from the session: it has a format, a name, a span and a channel.
// Planning and warnings work without a session, but preparing throws.
TEST (ExportProfileManager, PreparingWithoutASessionIsRefused)
{
	Folder dir;
	Plannable p (dir.path);
	p.add_span ("session");
	EXPECT_THROW (p.m.prepare_for_export (), std::runtime_error);
}
