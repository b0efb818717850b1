/*
 * Checks that new tracks made from a saved template, or directly from a live route's state, carry
 * the original's settings while being objects of their own. Comparisons go through settings_of,
 * which writes a route's state as text after dropping what identifies or places it, so two routes
 * match when the strings match. The template and duplication tests then save the session, release
 * it and load it by name, to see that the result lasts. Another test makes sure that saving a
 * template refuses a FIFO, whether named directly or through a symbolic link.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/xml++.h>

#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/region.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/sorrel.h"
#include "sorrel/template_utils.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

/* what a template carries: the state without who and where the route is */
std::string
settings_of (Route& r)
{
	// The returned node is owned here and freed on return, so the properties can be stripped from
	// it without touching the route.
	std::unique_ptr<XMLNode> n (&r.get_state ());
	// Ids go at every depth, since nested objects carry their own and would make any two routes
	// differ.
	n->remove_property_recursively ("id");
	n->remove_property ("name");
	n->remove_property ("audio-playlist");
	n->remove_nodes_and_delete ("IO");
	n->remove_nodes_and_delete ("PresentationInfo");
	XMLTree t;
	// The tree gets a copy because n still owns the original node.
	t.set_root (new XMLNode (*n));
	return t.write_buffer ();
}

} // namespace

// Settings are moved off their defaults first, then the template is saved, listed, read back and
// used twice, two tracks each time.
TEST_F (SessionTest, ATrackTemplateGivesTracksWithTheOriginalsSettings)
{
	auto s = make_session ("tmpl");
	boost::shared_ptr<Route> lead = add_tone_track (*s, 1, 0.1, 480, "Lead");
	ASSERT_TRUE (lead);
	lead->gain_control ()->set_value (0.25);
	/* every strip processor's controls moved off their defaults */
	int changed = 0;
	for (auto const& p : lead->processors ()) {
		if (auto ins = boost::dynamic_pointer_cast<PluginInsert> (p)) {
			for (auto const& c : ins->controls ()) {
				// Sets a point 30% up each control's own range, so a range of 0 to 2 gives 0.6.
				c->set_value (c->lower () + (c->upper () - c->lower ()) * 0.3);
				++changed;
			}
		}
	}
	// If no control had been moved, the comparisons below could pass on default values alone.
	ASSERT_GT (changed, 0);

	const std::string dir = user_route_template_directory ();
	g_mkdir_with_parents (dir.c_str (), 0755);
	const std::string path = Glib::build_filename (dir, "Lead.template");
	ASSERT_EQ (0, lead->save_as_template (path, "Lead", "a bright lead"));
	std::vector<TemplateInfo> found;
	find_route_templates (found);
	// Exactly one is expected, so this relies on the user's template directory holding no others
	// when the test starts.
	ASSERT_EQ (1u, found.size ());
	EXPECT_EQ ("Lead", found[0].name);
	EXPECT_EQ (path, found[0].path);
	EXPECT_EQ ("a bright lead", found[0].description);
	EXPECT_EQ (std::string (Session::program_version ()), found[0].modified_with);

	XMLTree tree (path);
	ASSERT_TRUE (tree.root ());
	// With an empty name the new tracks are numbered after the template's own name, Lead; a given
	// name replaces it.
	for (auto const& [name_template, first, second] :
	     { std::make_tuple ("", "Lead 1", "Lead 2"), std::make_tuple ("Solo", "Solo 1", "Solo 2") }) {
		RouteList made = s->routes ().new_route_from_template (2, PresentationInfo::max_order, *tree.root (),
								       name_template);
		ASSERT_EQ (2u, made.size ());
		EXPECT_EQ (first, made.front ()->name ());
		EXPECT_EQ (second, made.back ()->name ());
		for (auto const& r : made) {
			// The playlist reference is not part of the compared text, so playlists are checked
			// separately below.
			EXPECT_EQ (settings_of (*lead), settings_of (*r)) << r->name ();
			EXPECT_NE (lead->id (), r->id ());
			auto t = boost::dynamic_pointer_cast<Track> (r);
			ASSERT_TRUE (t) << "a track's template makes tracks";
			EXPECT_TRUE (t->playlist () && t->playlist ()->empty ()) << "with a playlist of their own";
			EXPECT_NE (boost::dynamic_pointer_cast<Track> (lead)->playlist (), t->playlist ());
		}
	}
	/* and they survive the session's save and load */
	ASSERT_EQ (0, s->state ().save_state (""));
	s.reset ();
	auto l = load_session ("tmpl");
	ASSERT_TRUE (l->routes ().route_by_name ("Solo 2"));
	// Both sides come from the loaded session, so the original and its offspring have been through
	// the same save and load.
	EXPECT_EQ (settings_of (*l->routes ().route_by_name ("Lead")),
		   settings_of (*l->routes ().route_by_name ("Solo 2")));
}

/* A template name that is, or links to, a FIFO is refused and left alone. */
TEST_F (SessionTest, ATemplateNamedByAFifoIsNotReplaced)
{
	// Opening a FIFO for writing normally blocks until a reader appears, so the save has to
	// recognise one and return an error rather than just try to write.
	auto s = make_session ("fifo");
	boost::shared_ptr<Route> lead = add_tone_track (*s, 1, 0.1, 480, "Lead");
	ASSERT_TRUE (lead);
	const std::string fifo = tmp.file ("fifo.template");
	const std::string link = tmp.file ("link.template");
	ASSERT_EQ (0, mkfifo (fifo.c_str (), 0644));
	ASSERT_EQ (0, symlink (fifo.c_str (), link.c_str ()));
	for (std::string const& path : { fifo, link }) {
		EXPECT_NE (0, lead->save_as_template (path, "Lead", "")) << path;
		struct stat st;
		// lstat does not follow links, so the link is examined itself. Both entries are checked
		// after each attempt, because a save through the link could have replaced either.
		ASSERT_EQ (0, ::lstat (fifo.c_str (), &st));
		EXPECT_TRUE (S_ISFIFO (st.st_mode)) << path;
		ASSERT_EQ (0, ::lstat (link.c_str (), &st));
		EXPECT_TRUE (S_ISLNK (st.st_mode)) << path;
	}
}

TEST_F (SessionTest, DuplicatedTracksCopyShareOrStartTheirPlaylists)
{
	auto s = make_session ("dup");
	boost::shared_ptr<Route> orig = add_tone_track (*s, 1, 0.1, 480, "Take");
	auto ot = boost::dynamic_pointer_cast<Track> (orig);
	// With two regions in the original, a copied playlist (2) can be told from a new one (0).
	ot->playlist ()->add_region (ot->playlist ()->region_list ().front (), 4800);
	ASSERT_EQ (2u, ot->playlist ()->n_regions ());
	const std::string orig_settings = settings_of (*orig);

	struct Case {
		SessionRoutes::PlaylistDisposition pd;
		const char* name;
		uint32_t regions;
		bool shared;
	};
	// Copy and Share both end with two regions; only the identity of the playlist object separates
	// them.
	for (Case const& c : { Case { SessionRoutes::CopyPlaylist, "Copy", 2, false },
			       Case { SessionRoutes::NewPlaylist, "New", 0, false },
			       Case { SessionRoutes::SharePlaylist, "Share", 2, true } }) {
		// This state comes straight from the route, without a template file in between.
		std::unique_ptr<XMLNode> state (&orig->get_state ());
		RouteList made =
			s->routes ().new_route_from_template (2, PresentationInfo::max_order, *state, c.name, c.pd);
		ASSERT_EQ (2u, made.size ()) << c.name;
		for (auto const& r : made) {
			auto t = boost::dynamic_pointer_cast<Track> (r);
			ASSERT_TRUE (t);
			EXPECT_EQ (orig_settings, settings_of (*r)) << c.name;
			EXPECT_EQ (c.regions, t->playlist ()->n_regions ()) << c.name;
			EXPECT_EQ (c.shared, t->playlist () == ot->playlist ()) << c.name;
			if (c.pd == SessionRoutes::CopyPlaylist) {
				auto a = ot->playlist ()->region_list ();
				auto b = t->playlist ()->region_list ();
				// The loop stops at the shorter list, so it would not notice a missing region; the
				// count check above does that.
				for (auto i = a.begin (), j = b.begin (); i != a.end () && j != b.end (); ++i, ++j) {
					EXPECT_EQ ((*i)->position (), (*j)->position ());
					EXPECT_EQ ((*i)->length (), (*j)->length ());
					// The copied regions refer to the same source objects as the originals, while
					// their ids differ.
					EXPECT_EQ ((*i)->source (0), (*j)->source (0));
					EXPECT_NE ((*i)->id (), (*j)->id ()) << "regions of their own";
				}
			}
		}
	}
	/* the copy's regions are its own: taking one from it leaves the original */
	auto copy = boost::dynamic_pointer_cast<Track> (s->routes ().route_by_name ("Copy 1"));
	// Copy 1 drops to one region. The original must stay at 2 here, and Copy 2 must still have 2
	// after the reload, which shows that the two copies do not share a playlist with each other
	// either.
	copy->playlist ()->remove_region (copy->playlist ()->region_list ().front ());
	EXPECT_EQ (2u, ot->playlist ()->n_regions ());

	ASSERT_EQ (0, s->state ().save_state (""));
	s.reset ();
	auto l = load_session ("dup");
	auto lt = boost::dynamic_pointer_cast<Track> (l->routes ().route_by_name ("Take"));
	// Sharing has to come back as one playlist object used by both tracks, not as two with equal
	// contents.
	EXPECT_EQ (lt->playlist (),
		   boost::dynamic_pointer_cast<Track> (l->routes ().route_by_name ("Share 2"))->playlist ());
	EXPECT_EQ (
		1u,
		boost::dynamic_pointer_cast<Track> (l->routes ().route_by_name ("Copy 1"))->playlist ()->n_regions ());
	EXPECT_EQ (
		2u,
		boost::dynamic_pointer_cast<Track> (l->routes ().route_by_name ("Copy 2"))->playlist ()->n_regions ());
}
