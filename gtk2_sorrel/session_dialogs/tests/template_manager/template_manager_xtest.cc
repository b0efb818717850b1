/* The template manager on a fresh user configuration: both pages list
 * what is on disk; rename, description and removal change the files at
 * once; an exported archive imported elsewhere gives the same templates
 * with their plug-in state paths pointing into the new place; archives
 * that would write outside the template folders are refused whole. */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/notebook.h>

#include "kiln/error.h"
#include "kiln/file_archive.h"
#include "kiln/file_utils.h"
#include "kiln/receiver.h"
#include "kiln/xml++.h"
#include "sorrel/sorrel.h"
#include "sorrel/template_utils.h"

#include "session_dialogs/template_dialog.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"

namespace fs = std::filesystem;

namespace {

struct Errors : public Receiver {
	Errors () { listen_to (Kiln::error); }
	~Errors () override { hangup (); }
	std::vector<std::string> told;
	void receive (Transmitter::Channel, char const* msg) override { told.push_back (msg); }
	std::string all () const
	{
		std::string r;
		for (auto const& t : told) {
			r += t + "\n";
		}
		return r;
	}
};

void
write (std::string const& path, std::string const& text)
{
	fs::create_directories (fs::path (path).parent_path ());
	Glib::file_set_contents (path, text);
}

std::string
read (std::string const& path)
{
	return Glib::file_get_contents (path);
}

std::string
template_dir_of (std::string const& file, bool session)
{
	XMLTree t;
	EXPECT_TRUE (t.read (file)) << file;
	if (!t.root ()) {
		return "";
	}
	XMLNode* owner = t.root ();
	if (session) {
		owner = owner->child ("Routes")->child ("Route");
	}
	std::string v;
	owner->child ("Processor")->child ("lv2")->get_property ("template-dir", v);
	return v;
}

std::vector<std::string>
names (TemplateManager& m)
{
	std::vector<std::string> r;
	Glib::RefPtr<Gtk::TreeModel> model = m.tree_view ().get_model ();
	for (Gtk::TreeModel::Row const& row : model->children ()) {
		std::string n;
		row.get_value (0, n);
		r.push_back (n);
	}
	return r;
}

/* one tar entry as a hostile archive would hold it: the header says what
 * it likes, and data need not follow */
struct TarEntry {
	std::string name;
	char type; // '0' file, '2' symbolic link
	std::string link;
	unsigned long long declared_size;
	std::string data;
};

void
write_tar (std::string const& file, std::vector<TarEntry> const& entries)
{
	std::ofstream out (file, std::ios::binary);
	for (TarEntry const& e : entries) {
		char h[512];
		memset (h, 0, sizeof (h));
		strncpy (h, e.name.c_str (), 99);
		snprintf (h + 100, 8, "%07o", 0644);
		snprintf (h + 108, 8, "%07o", 0);
		snprintf (h + 116, 8, "%07o", 0);
		snprintf (h + 124, 12, "%011llo", e.declared_size);
		snprintf (h + 136, 12, "%011o", 0);
		h[156] = e.type;
		strncpy (h + 157, e.link.c_str (), 99);
		memcpy (h + 257, "ustar", 6);
		memcpy (h + 263, "00", 2);
		memset (h + 148, ' ', 8);
		unsigned sum = 0;
		for (unsigned char c : h) {
			sum += c;
		}
		snprintf (h + 148, 8, "%06o", sum);
		out.write (h, 512);
		if (!e.data.empty ()) {
			std::string block = e.data;
			block.resize ((block.size () + 511) / 512 * 512, '\0');
			out.write (block.data (), block.size ());
		}
	}
	const std::string end (1024, '\0');
	out.write (end.data (), end.size ());
}

class TemplateManagerTest : public AppFixture
{
protected:
	static inline std::string session_dir, route_dir;

	static void SetUpTestSuite ()
	{
		bool const ready = fresh_folders ("/tmp/mz-template-manager-XXXXXX");
		std::atexit ([] { remove_home (); });
		if (!ready) {
			return;
		}
		start_ui ();
		session_dir = SORREL::user_template_directory ();
		route_dir = SORREL::user_route_template_directory ();
	}

	void SetUp () override
	{
		Kiln::remove_directory (session_dir);
		Kiln::remove_directory (route_dir);
		g_mkdir_with_parents (session_dir.c_str (), 0755);
		g_mkdir_with_parents (route_dir.c_str (), 0755);
	}

	static void make_session_template (std::string const& name, std::string const& state_dir)
	{
		write (session_dir + "/" + name + "/" + name + ".template",
		       "<?xml version=\"1.0\"?>\n<Session name=\"Original\" version=\"7000\">"
		       "<Routes><Route name=\"Vox\"><Processor name=\"Comp\"><lv2 template-dir=\"" +
			       state_dir + "\"/></Processor></Route></Routes></Session>\n");
		write (session_dir + "/" + name + "/interchange/readme.txt", "audio goes here");
	}

	static void make_route_template (std::string const& name, std::string const& state_dir)
	{
		write (route_dir + "/" + name + ".template",
		       "<?xml version=\"1.0\"?>\n<Route name=\"" + name + "\"><IO name=\"" + name +
			       "\"/><Processor name=\"Comp\"><lv2 template-dir=\"" + state_dir +
			       "\"/></Processor></Route>\n");
		write (route_dir + "/" + name + "/state.ttl", "plug-in state");
	}

	static void select_row (TemplateManager& m, int row)
	{
		m.tree_view ().set_cursor (Gtk::TreeModel::Path (std::to_string (row)));
		run_pending ();
	}

	/* a key as the user presses it in the list */
	static void press (TemplateManager& m, guint keyval)
	{
		GdkEvent* ev = gdk_event_new (GDK_KEY_PRESS);
		ev->key.window = GDK_WINDOW (g_object_ref (m.tree_view ().get_bin_window ()->gobj ()));
		ev->key.keyval = keyval;
		ev->key.send_event = TRUE;
		ev->key.time = GDK_CURRENT_TIME;
		gtk_widget_event (GTK_WIDGET (m.tree_view ().gobj ()), ev);
		gdk_event_free (ev);
		run_pending ();
	}

	static void type_name (TemplateManager& m, int row, std::string const& name)
	{
		Gtk::CellRendererText* cell = dynamic_cast<Gtk::CellRendererText*> (
			m.tree_view ().get_column (0)->get_first_cell_renderer ());
		ASSERT_TRUE (cell);
		g_signal_emit_by_name (cell->gobj (), "edited", std::to_string (row).c_str (), name.c_str ());
	}
};

} // namespace

/* Both kinds exported, everything removed, and imported again: the same
 * files come back; inside the archive the state paths carry the
 * placeholder, after the import they point into the template folders.
 * An import on one page refreshes the other. */
TEST_F (TemplateManagerTest, ExportedTemplatesImportBackWithTheirStatePaths)
{
	make_session_template ("Band", session_dir + "/Band");
	make_route_template ("Lead", route_dir + "/Lead");

	TemplateDialog d;
	EXPECT_EQ (names (d.session_page ()), std::vector<std::string> { "Band" });
	EXPECT_EQ (names (d.route_page ()), std::vector<std::string> { "Lead" });
	EXPECT_TRUE (d.session_page ().export_button ().is_sensitive ());
	EXPECT_FALSE (d.session_page ().rename_button ().is_sensitive ());

	const std::string sessions = home + "/sessions" + SORREL::template_archive_suffix;
	const std::string routes = home + "/routes" + SORREL::template_archive_suffix;
	ASSERT_TRUE (d.session_page ().export_templates_to (sessions));
	ASSERT_TRUE (d.route_page ().export_templates_to (routes));

	/* what the archive holds, looked at unpacked elsewhere */
	const std::string look = home + "/look";
	g_mkdir_with_parents (look.c_str (), 0755);
	ASSERT_EQ (Kiln::FileArchive (sessions).inflate (look), 0);
	EXPECT_EQ (template_dir_of (look + "/templates/Band/Band.template", true), "$TEMPLATEDIR/Band");
	EXPECT_EQ (read (look + "/templates/Band/interchange/readme.txt"), "audio goes here");

	Kiln::remove_directory (session_dir);
	Kiln::remove_directory (route_dir);
	g_mkdir_with_parents (route_dir.c_str (), 0755);
	d.session_page ().init ();
	d.route_page ().init ();
	EXPECT_TRUE (names (d.session_page ()).empty ());
	EXPECT_FALSE (d.session_page ().export_button ().is_sensitive ());
	EXPECT_TRUE (d.session_page ().import_button ().is_sensitive ());

	/* the session archive imported from the track page still refills the
	 * session page */
	ASSERT_TRUE (d.route_page ().import_templates_from (sessions));
	ASSERT_TRUE (run_until ([&] { return names (d.session_page ()).size () == 1; }));
	ASSERT_TRUE (d.session_page ().import_templates_from (sessions));
	ASSERT_TRUE (d.route_page ().import_templates_from (routes));
	run_pending ();
	EXPECT_EQ (names (d.session_page ()), std::vector<std::string> { "Band" });
	EXPECT_EQ (names (d.route_page ()), std::vector<std::string> { "Lead" });
	EXPECT_EQ (template_dir_of (session_dir + "/Band/Band.template", true), session_dir + "/Band");
	EXPECT_EQ (template_dir_of (route_dir + "/Lead.template", false), route_dir + "/Lead");
	EXPECT_EQ (read (route_dir + "/Lead/state.ttl"), "plug-in state");
	EXPECT_EQ (read (session_dir + "/Band/interchange/readme.txt"), "audio goes here");
}

/* Each archive is refused with a message naming the entry; nothing is
 * unpacked, neither into the template folders nor beside them. */
TEST_F (TemplateManagerTest, ArchivesThatWriteOutsideAreRefusedWhole)
{
	const std::string config = SORREL::user_config_directory ();
	const std::string outside = home + "/outside";
	const TarEntry good { "route_templates/Good.template", '0', "", 8, "<Route/>" };
	struct Case {
		const char* what;
		TarEntry bad;
		const char* named;
	} const cases[] = {
		{ "dot-dot", { "route_templates/../../outside/evil.txt", '0', "", 4, "evil" }, "../" },
		{ "absolute", { outside + "/evil.txt", '0', "", 4, "evil" }, "evil.txt" },
		{ "link out", { "route_templates/out", '2', "../../../outside", 0, "" }, "route_templates/out" },
		{ "absolute link", { "route_templates/etc", '2', "/etc", 0, "" }, "route_templates/etc" },
		{ "oversized", { "route_templates/huge.bin", '0', "", 1ull << 32, "" }, "route_templates/huge.bin" },
		/* the rest of the configuration is not a template's to replace */
		{ "not a template", { "config", '0', "", 4, "evil" }, "config" },
	};
	g_mkdir_with_parents (outside.c_str (), 0755);
	RouteTemplateManager page;
	for (Case const& c : cases) {
		const std::string file = home + "/bad" + SORREL::template_archive_suffix;
		write_tar (file, { good, c.bad });
		Errors errors;
		EXPECT_FALSE (page.import_templates_from (file)) << c.what;
		EXPECT_NE (errors.all ().find (c.named), std::string::npos) << c.what << ": " << errors.all ();
		EXPECT_TRUE (fs::is_empty (route_dir)) << c.what;
		EXPECT_TRUE (fs::is_empty (outside)) << c.what;
		EXPECT_FALSE (fs::exists (config + "/config")) << c.what;
	}
	EXPECT_FALSE (fs::exists (home + "/evil.txt"));
}

/* Renaming a track template moves its state folder and rewrites the
 * state path, the root's name and that of its first child; renaming a
 * session template renames its folder and file but not the session. A
 * name another row has is refused. */
TEST_F (TemplateManagerTest, RenameMovesFilesAndStatePaths)
{
	make_route_template ("Old", route_dir + "/Old");
	make_route_template ("Other", "/elsewhere/MyOld");
	make_session_template ("Band", session_dir + "/Band");
	TemplateDialog d;
	RouteTemplateManager& routes = d.route_page ();
	ASSERT_EQ (names (routes), (std::vector<std::string> { "Old", "Other" }));

	{
		Errors errors;
		type_name (routes, 0, "Other");
		EXPECT_NE (errors.all ().find ("Template of name \"Other\" already exists"), std::string::npos)
			<< errors.all ();
		EXPECT_TRUE (fs::exists (route_dir + "/Old.template"));
	}
	{
		Errors errors;
		type_name (routes, 0, "Old");
		EXPECT_TRUE (errors.told.empty ()) << errors.all ();
	}

	type_name (routes, 0, "New");
	EXPECT_EQ (names (routes), (std::vector<std::string> { "New", "Other" }));
	EXPECT_FALSE (fs::exists (route_dir + "/Old.template"));
	EXPECT_FALSE (fs::exists (route_dir + "/Old"));
	EXPECT_EQ (read (route_dir + "/New/state.ttl"), "plug-in state");
	EXPECT_EQ (template_dir_of (route_dir + "/New.template", false), route_dir + "/New");
	XMLTree t (route_dir + "/New.template");
	ASSERT_TRUE (t.root ());
	EXPECT_EQ (t.root ()->property ("name")->value (), "New");
	EXPECT_EQ (t.root ()->child ("IO")->property ("name")->value (), "New");

	/* a state path that merely ends with the old name follows too */
	type_name (routes, 1, "Old");
	EXPECT_EQ (template_dir_of (route_dir + "/Old.template", false), "/elsewhere/MyOld");
	type_name (routes, 1, "Ld");
	EXPECT_EQ (template_dir_of (route_dir + "/Ld.template", false), "/elsewhere/MyLd");

	type_name (d.session_page (), 0, "Group");
	EXPECT_EQ (names (d.session_page ()), std::vector<std::string> { "Group" });
	EXPECT_FALSE (fs::exists (session_dir + "/Band"));
	EXPECT_TRUE (fs::exists (session_dir + "/Group/Group.template"));
	EXPECT_FALSE (fs::exists (session_dir + "/Group/Band.template"));
	XMLTree s (session_dir + "/Group/Group.template");
	ASSERT_TRUE (s.root ());
	EXPECT_EQ (s.root ()->property ("name")->value (), "Original");
	EXPECT_EQ (template_dir_of (session_dir + "/Group/Group.template", true), session_dir + "/Group");
	EXPECT_EQ (read (session_dir + "/Group/interchange/readme.txt"), "audio goes here");
}

/* A new name that is empty, a folder reference or holds a separator is
 * refused with a message on both pages: nothing moves out of the
 * template folders, and the row keeps its name. */
TEST_F (TemplateManagerTest, RenameRefusesNamesThatLeaveTheFolder)
{
	make_route_template ("Old", route_dir + "/Old");
	make_session_template ("Band", session_dir + "/Band");
	TemplateDialog d;
	std::vector<TemplateManager*> const pages { &d.route_page (), &d.session_page () };
	for (std::string const bad : { "", ".", "..", "../Escaped", "a/b", "/tmp/x" }) {
		for (TemplateManager* page : pages) {
			Errors errors;
			type_name (*page, 0, bad);
			EXPECT_NE (errors.all ().find ("cannot name a template"), std::string::npos)
				<< "'" << bad << "': " << errors.all ();
		}
		EXPECT_EQ (names (d.route_page ()), std::vector<std::string> { "Old" }) << bad;
		EXPECT_EQ (names (d.session_page ()), std::vector<std::string> { "Band" }) << bad;
		EXPECT_TRUE (fs::exists (route_dir + "/Old.template")) << bad;
		EXPECT_TRUE (fs::exists (route_dir + "/Old/state.ttl")) << bad;
		EXPECT_TRUE (fs::exists (session_dir + "/Band/Band.template")) << bad;
	}
	EXPECT_FALSE (fs::exists (fs::path (route_dir).parent_path () / "Escaped.template"));
	EXPECT_FALSE (fs::exists (fs::path (session_dir).parent_path () / "Escaped"));
}

/* A saved description loses its trailing white space but keeps the
 * leading one, is found again by the engine's listing, and an empty one
 * removes the element; removal deletes the template's files at once. */
TEST_F (TemplateManagerTest, DescriptionsAndRemoval)
{
	make_route_template ("Lead", route_dir + "/Lead");
	make_session_template ("Band", session_dir + "/Band");
	TemplateDialog d;
	RouteTemplateManager& routes = d.route_page ();

	select_row (routes, 0);
	EXPECT_TRUE (routes.rename_button ().is_sensitive ());
	EXPECT_FALSE (routes.save_desc_button ().is_sensitive ());
	routes.description_editor ().get_buffer ()->set_text ("  bright lead\n \n");
	EXPECT_TRUE (routes.description_dirty ());
	routes.save_desc_button ().clicked ();
	EXPECT_FALSE (routes.description_dirty ());
	EXPECT_FALSE (routes.save_desc_button ().is_sensitive ());

	std::vector<SORREL::TemplateInfo> found;
	SORREL::find_route_templates (found);
	ASSERT_EQ (found.size (), 1u);
	EXPECT_EQ (found[0].description, "  bright lead");

	routes.description_editor ().get_buffer ()->set_text (" \n\t");
	routes.save_desc_button ().clicked ();
	XMLTree t (route_dir + "/Lead.template");
	ASSERT_TRUE (t.root ());
	EXPECT_FALSE (t.root ()->child ("description"));

	SessionTemplateManager& sessions = d.session_page ();
	select_row (sessions, 0);
	sessions.description_editor ().get_buffer ()->set_text ("four piece");
	sessions.save_desc_button ().clicked ();
	found.clear ();
	SORREL::find_session_templates (found, true);
	ASSERT_EQ (found.size (), 1u);
	EXPECT_EQ (found[0].description, "four piece");

	sessions.remove_button ().clicked ();
	EXPECT_FALSE (fs::exists (session_dir + "/Band"));
	EXPECT_TRUE (names (sessions).empty ());
	EXPECT_FALSE (sessions.remove_button ().is_sensitive ());

	select_row (routes, 0);
	routes.remove_button ().clicked ();
	EXPECT_FALSE (fs::exists (route_dir + "/Lead.template"));
	EXPECT_FALSE (fs::exists (route_dir + "/Lead"));
	EXPECT_TRUE (names (routes).empty ());
}

/* An unsaved description is asked about before the selection moves on
 * ("Save" writes the one of the row left behind) and before a page
 * switch ("Discard" puts the stored text back and keeps asking); F2 in
 * the list opens the name for typing and Delete removes the template. */
TEST_F (TemplateManagerTest, UnsavedDescriptionsAreAskedAboutAndKeysActOnTheList)
{
	make_route_template ("Bass", route_dir + "/Bass");
	make_route_template ("Lead", route_dir + "/Lead");
	TemplateDialog d;
	RouteTemplateManager& routes = d.route_page ();
	Gtk::Notebook* pages = dynamic_cast<Gtk::Notebook*> (routes.get_parent ());
	ASSERT_TRUE (pages);
	pages->set_current_page (1);
	d.show_all ();
	run_pending ();
	ASSERT_TRUE (routes.tree_view ().get_bin_window ());

	select_row (routes, 0);
	routes.description_editor ().get_buffer ()->set_text ("deep");
	{
		Answers a { { { false, Gtk::RESPONSE_ACCEPT } } };
		a.start ();
		/* the question runs inside the selection change */
		select_row (routes, 1);
		ASSERT_EQ (a.done, 1u);
		EXPECT_NE (a.texts[0].find ("template \"Bass\" has been modified"), std::string::npos) << a.texts[0];
	}
	XMLTree bass (route_dir + "/Bass.template");
	ASSERT_TRUE (bass.root () && bass.root ()->child ("description") &&
		     bass.root ()->child ("description")->child ("content"));
	EXPECT_EQ (bass.root ()->child ("description")->child ("content")->child_content (), "deep");
	EXPECT_FALSE (routes.description_dirty ());

	routes.description_editor ().get_buffer ()->set_text ("bright");
	{
		Answers a { { { false, Gtk::RESPONSE_REJECT } } };
		a.start ();
		routes.handle_dirty_description ();
		ASSERT_EQ (a.done, 1u);
	}
	EXPECT_EQ (routes.description_editor ().get_buffer ()->get_text (), "");
	EXPECT_TRUE (routes.description_dirty ()) << "asked again at the next switch";

	press (routes, GDK_Delete);
	EXPECT_EQ (names (routes), std::vector<std::string> { "Bass" });
	EXPECT_FALSE (fs::exists (route_dir + "/Lead.template"));
	EXPECT_FALSE (fs::exists (route_dir + "/Lead"));

	select_row (routes, 0);
	press (routes, GDK_F2);
	bool editing = false;
	for (Gtk::Widget* w : routes.tree_view ().get_children ()) {
		editing = editing || dynamic_cast<Gtk::Entry*> (w);
	}
	EXPECT_TRUE (editing) << "F2 opens the name for typing";
}
