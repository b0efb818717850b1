/*
 * Exercises the manager that holds an export's chosen formats and filenames and the list of stored
 * format profiles. States are added, duplicated and removed through the manager, while the tests
 * keep the returned pointers to see what a copy shares with its source. Profiles go through a
 * temporary folder, and a second manager on that folder shows what really reached the disk.
 * Changes to the profile list are counted through a signal.
 */
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "sorrel/export_profile_manager.h"
#include "sorrel/export_profile_store.h"

using SORREL::ExportFilename;
using SORREL::ExportFilenamePtr;
using SORREL::ExportFormatBase;
using SORREL::ExportFormatSpecification;
using SORREL::ExportFormatSpecPtr;
using SORREL::ExportProfileManager;

namespace {

struct Folder {
	std::string path;
	Folder ()
	{
		// mkdtemp writes the final name over the X characters, so this has to be a writable array
		// and not a pointer to a literal.
		char t[] = "/tmp/mz-export-manager-XXXXXX";
		path = mkdtemp (t);
	}
	~Folder () { std::system (("rm -rf '" + path + "'").c_str ()); }
};

} // namespace

TEST (ExportProfileManager, EmptyOutputListsAreAProgrammingErrorOfTheCaller)
{
	ExportProfileManager m;
	// The unary plus turns each lambda into a plain function pointer. Without it the two would
	// have different closure types and the braced list would have no common element type.
	for (auto read : { +[] (ExportProfileManager& m) { m.get_formats (); },
			   +[] (ExportProfileManager& m) { m.get_filenames (); } }) {
		try {
			read (m);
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
	// An assertion that stops the test, because with shared settings the next change would reach
	// f1 as well. The chosen profile and the list are shared pointers to the same objects, the
	// settings are not.
	ASSERT_NE (f1->settings, f2->settings);
	f2->settings->set_format_id (ExportFormatBase::F_FLAC);
	EXPECT_EQ (ExportFormatBase::F_WAV, f1->settings->format_id ());
	EXPECT_EQ ("mix", n2->filename->get_label ());
	n2->filename->set_label ("other");
	EXPECT_EQ ("mix", n1->filename->get_label ());

	EXPECT_TRUE (m.remove_format_state (f1));
	EXPECT_TRUE (m.remove_filename_state (n1));
	// With two states listed the first removal succeeds; f1 is then unknown, and f2 is refused as
	// the last one. Removal thus cannot bring about the empty list on which get_formats throws.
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
	// Declared after the counter and therefore destroyed before it, since the slot holds the
	// counter by reference.
	Kiln::ScopedConnection c;
	m.ProfileListChanged.connect_same_thread (c, [&notices] () { ++notices; });
	auto state = m.add_format_state (ExportFormatSpecPtr ());
	ExportFormatSpecPtr original (new ExportFormatSpecification);
	original->set_format_id (ExportFormatBase::F_FLAC);
	original->set_id ("orig");

	ExportFormatSpecPtr f = m.get_new_format (original);
	EXPECT_EQ (1, notices);
	ASSERT_EQ (1u, m.get_format_profiles ().size ());
	EXPECT_EQ (f, m.get_format_profiles ().front ());
	EXPECT_EQ (ExportFormatBase::F_FLAC, f->format_id ());
	EXPECT_NE ("orig", f->id ());
	EXPECT_TRUE (SORREL::ExportProfileStore::valid_id (f->id ()));
	// The state was added while the list was still empty, so it can see the new profile just
	// because it shares the list and has no copy of it.
	EXPECT_EQ (f, state->list->front ()) << "the states see the manager's list";

	const std::string path = m.save_format_to_disk (f);
	EXPECT_EQ (folder.path + "/" + f->id () + ".format", path) << m.errors ();
	EXPECT_EQ (0, access (path.c_str (), R_OK));
	EXPECT_EQ (2, notices) << "a saved profile may show otherwise";
	f->set_format_id (ExportFormatBase::F_AIFF);
	// Reverting changes the object in place, so whoever holds the pointer sees the stored values
	// again.
	m.revert_format_profile (f);
	EXPECT_EQ (ExportFormatBase::F_FLAC, f->format_id ()) << "as stored";

	ExportProfileManager next (folder.path);
	next.load_format_profiles ();
	ASSERT_EQ (1u, next.get_format_profiles ().size ()) << next.errors ();
	EXPECT_EQ (f->id (), next.get_format_profiles ().front ()->id ());

	state->format = f;
	m.remove_format_profile (f);
	// Three notices in all: made, saved and removed. Adding the state and reverting the profile
	// sent none.
	EXPECT_EQ (3, notices);
	EXPECT_TRUE (m.get_format_profiles ().empty ());
	EXPECT_FALSE (state->format) << "a removed profile is chosen by none";
	EXPECT_NE (0, access (path.c_str (), F_OK));

	/* a folder that cannot be made: nothing written, and said why */
	ExportProfileManager bad ("/proc/no/such/folder");
	// Making the profile works without a folder; it is the save that fails, with an empty path as
	// its sign.
	EXPECT_EQ ("", bad.save_format_to_disk (bad.get_new_format (ExportFormatSpecPtr ())));
	EXPECT_NE ("", bad.errors ());
}
