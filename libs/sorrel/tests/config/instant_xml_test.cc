/* The windows' state file beside a session's state or the user's
 * configuration: kept without saving the session, and a damaged one
 * set aside, not lost. */
#include <gtest/gtest.h>

#include <glib/gstdio.h>

#include <kiln/xml++.h>

#include "sorrel/instant_xml.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session_state.h"
#include "sorrel/sorrel.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

// The node is made on the heap and handed out by reference. The tests pass it straight to add() or
// add_instant_xml() and keep no pointer to it.
XMLNode&
node (std::string const& name, std::string const& zoom)
{
	XMLNode* n = new XMLNode (name);
	n->set_property ("zoom", zoom);
	return *n;
}

} // namespace

TEST_F (SessionTest, InstantStateIsKeptByNameAndReadBack)
{
	InstantXML a;
	a.set_folder (tmp.path ());
	EXPECT_EQ (a.get ("Editor"), nullptr);
	ASSERT_TRUE (a.add (node ("Editor", "64"), true));
	// False does not ask for a write now. The next add() with true must carry Mixer to the file as
	// well.
	ASSERT_TRUE (a.add (node ("Mixer", "1"), false));
	/* the same name again replaces it */
	ASSERT_TRUE (a.add (node ("Editor", "128"), true));

	// A second object on the same folder shares nothing with the first in memory, so what it finds
	// has come from the file.
	InstantXML b;
	b.set_folder (tmp.path ());
	ASSERT_TRUE (b.get ("Editor"));
	EXPECT_EQ (b.get ("Editor")->property ("zoom")->value (), "128");
	EXPECT_TRUE (b.get ("Mixer")) << "written with the next save";
	// The file is parsed directly to show that 128 took the place of 64 and was not added as a
	// second Editor.
	XMLTree t (a.path ());
	ASSERT_TRUE (t.root ());
	EXPECT_EQ (t.root ()->children ("Editor").size (), 1u);
}

TEST_F (SessionTest, ADamagedInstantStateFileIsToldAndSetAside)
{
	// The text breaks off inside an attribute's value, so no XML parser can accept it.
	write_file (tmp.file ("instant.xml"), "<instant><Editor zoom=\"6");
	Messages m;
	InstantXML a;
	a.set_folder (tmp.path ());
	EXPECT_EQ (a.get ("Editor"), nullptr);
	EXPECT_EQ (m.count ("cannot be read"), 1) << m.text;
	EXPECT_EQ (read_file (tmp.file ("instant.xml.damaged")), "<instant><Editor zoom=\"6");
	// With the damaged file renamed, its old name must be free for a new one.
	ASSERT_TRUE (a.add (node ("Editor", "32"), true));
	InstantXML b;
	b.set_folder (tmp.path ());
	ASSERT_TRUE (b.get ("Editor"));
	EXPECT_EQ (b.get ("Editor")->property ("zoom")->value (), "32");
}

TEST_F (SessionTest, ASessionsInstantStateOutlivesTheSessionUnsaved)
{
	{
		auto s = make_session ("inst");
		// Nothing saves the session between this and the end of the block, so the 256 read after
		// loading can only come from the instant file.
		s->state ().add_instant_xml (node ("Editor", "256"), true);
		s->set_dirty ();
	}
	auto s = load_session ("inst");
	ASSERT_TRUE (s->state ().instant_xml ("Editor"));
	EXPECT_EQ (s->state ().instant_xml ("Editor")->property ("zoom")->value (), "256");
	EXPECT_EQ (s->state ().instant_xml ("Mixer"), nullptr);

	/* the program-wide one lives in the user's configuration folder */
	Config->add_instant_xml (node ("Editor", "512"), true);
	InstantXML c;
	c.set_folder (user_config_directory ());
	ASSERT_TRUE (c.get ("Editor"));
	EXPECT_EQ (c.get ("Editor")->property ("zoom")->value (), "512");
}
