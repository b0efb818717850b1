/* The session metadata dialogs on a running session: the fields keep
 * only what their kind allows and judge barcodes; the editor's pages and
 * what OK and Cancel leave in the record; the importer's pages, its
 * escaped values, its ticks, and a session file without metadata. */
#include <gtest/gtest.h>

#include <glibmm/fileutils.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/table.h>

#include "sorrel/filename_extensions.h"
#include "sorrel/session.h"
#include "sorrel/session_metadata.h"

#include "session_dialogs/metadata_field.h"
#include "session_dialogs/session_metadata_dialog.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"

namespace {

typedef SORREL::SessionMetadata M;

std::vector<std::string>
tab_names (Gtk::Notebook& nb)
{
	std::vector<std::string> r;
	for (int i = 0; i < nb.get_n_pages (); ++i) {
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (nb.get_tab_label (*nb.get_nth_page (i)));
		r.push_back (l ? std::string (l->get_text ()) : "?");
	}
	return r;
}

std::shared_ptr<SessionMetadataSet>
page (std::list<std::shared_ptr<SessionMetadataSet>> const& sets, size_t n)
{
	auto i = sets.begin ();
	std::advance (i, n);
	return *i;
}

class SessionMetadataTest : public AppFixture
{
protected:
	static void SetUpTestSuite ()
	{
		std::atexit ([] { remove_home (); });
		start_on_new_session ("/tmp/mz-metadata-XXXXXX");
	}

	void SetUp () override
	{
		ASSERT_TRUE (ui && ui->session ());
		M::Metadata ()->clear ();
		ui->session ()->set_clean ();
	}
};

} // namespace

/* What each kind keeps of what is typed, and the barcode's verdict. */
TEST_F (SessionMetadataTest, FieldsKeepWhatTheirKindAllows)
{
	NumberMetadataField year (&M::year, &M::set_year, "Year", 4);
	Gtk::Entry& ye = dynamic_cast<Gtk::Entry&> (year.edit_widget ());
	EXPECT_EQ (ye.get_max_length (), 4);
	EXPECT_EQ (ye.get_width_chars (), 50);
	struct {
		const char* typed;
		const char* kept;
	} const numbers[] = { { "12a", "12" }, { "0", "" }, { "007", "7" }, { "x", "" } };
	for (auto const& c : numbers) {
		ye.set_text (c.typed);
		EXPECT_EQ (ye.get_text (), c.kept) << c.typed;
		EXPECT_EQ (year.value (), c.kept) << c.typed;
	}
	M record;
	ye.set_text ("");
	year.save_data (record);
	EXPECT_EQ (record.year (), 0u);
	record.set_year (1984);
	year.load_data (record);
	EXPECT_EQ (ye.get_text (), "1984");

	Gtk::Label& name = dynamic_cast<Gtk::Label&> (year.name_widget ());
	EXPECT_EQ (name.get_text (), "Year:");
	float x, y;
	name.get_alignment (x, y);
	EXPECT_EQ (x, 1.0f);
	EXPECT_EQ (y, 0.0f);

	EAN13MetadataField ean (&M::barcode, &M::set_barcode, "EAN barcode");
	Gtk::Entry& ee = dynamic_cast<Gtk::Entry&> (ean.edit_widget ());
	EXPECT_EQ (ee.get_max_length (), 13);
	struct {
		const char* typed;
		const char* kept;
		const char* status; // the label's markup
	} const barcodes[] = {
		{ "40063813a3393", "400638133393", "<span color=\"#ffa755\">EAN Length error: 12 (&lt;13)</span>" },
		/* the check digit of 400638133393 is 1 */
		{ "4006381333931", "4006381333931", "<span color=\"green\">EAN Check digit OK: 1</span>" },
		{ "4006381333937", "4006381333937",
		  "<span color=\"#ffa755\">EAN Check digit error: 7 (expected 1)</span>" },
		{ "", "", "" },
	};
	for (auto const& c : barcodes) {
		ee.set_text (c.typed);
		EXPECT_EQ (ean.value (), c.kept) << c.typed;
		EXPECT_EQ (ean.status_label->get_label (), c.status) << c.typed;
	}
	/* a loaded value is judged as it is, with no entry made */
	EAN13MetadataField loaded (&M::barcode, &M::set_barcode, "EAN barcode");
	record.set_barcode ("40063813339312");
	loaded.load_data (record);
	EXPECT_EQ (loaded.status_label->get_label (), "<span color=\"#ffa755\">EAN Length error: 14 (&lt;13)</span>");

	LongTextMetadataField desc (&M::description, &M::set_description, "Description");
	Gtk::TextView& tv = dynamic_cast<Gtk::TextView&> (desc.edit_widget ());
	tv.get_buffer ()->set_text ("one\ntwo\n");
	EXPECT_EQ (desc.value (), "one\ntwo\n");
}

/* A barcode field frees its status label when nobody packed it (the
 * importer's page and its copies), and leaves alone one that its page's
 * box has already freed. */
TEST_F (SessionMetadataTest, BarcodeStatusLabelIsFreedOnce)
{
	struct Gone {
		static void* note (void* flag)
		{
			*static_cast<bool*> (flag) = true;
			return nullptr;
		}
	};
	for (bool packed : { false, true }) {
		bool gone = false;
		auto field = std::make_shared<EAN13MetadataField> (&M::barcode, &M::set_barcode, "EAN barcode");
		field->status_label->add_destroy_notify_callback (&gone, &Gone::note);
		MetadataPtr copy = field->copy ();
		if (packed) {
			Gtk::VBox* box = new Gtk::VBox;
			box->pack_end (*field->status_label, true, true);
			delete box;
			EXPECT_TRUE (gone);
			/* a later load must not touch the freed label */
			M record;
			record.set_barcode ("4006381333931");
			field->load_data (record);
		}
		field.reset ();
		copy.reset ();
		EXPECT_TRUE (gone) << (packed ? "packed" : "never packed");
	}
}

/* Six pages with their fields; Cancel leaves the record and the session
 * as they were, OK writes every field and marks the session changed. */
TEST_F (SessionMetadataTest, EditorWritesOnlyOnOk)
{
	M::Metadata ()->set_title ("Kept");
	M::Metadata ()->set_year (0);
	{
		SessionMetadataEditor editor;
		editor.set_session (ui->session ());
		editor.build ();
		EXPECT_EQ (tab_names (editor.notebook_ref ()),
			   (std::vector<std::string> { "User", "Track", "Album", "People", "School", "Description" }));
		std::vector<size_t> counts;
		for (auto const& s : editor.sets ()) {
			counts.push_back (s->fields ().size ());
		}
		EXPECT_EQ (counts, (std::vector<size_t> { 5, 8, 10, 9, 2, 1 }));
		EXPECT_EQ (page (editor.sets (), 3)->fields ().back ()->name (), "Mixer");

		MetadataPtr title = page (editor.sets (), 1)->fields ().front ();
		EXPECT_EQ (title->value (), "Kept");
		/* the Cancel button stands left of OK */
		int cx, cy, ox, oy;
		editor.show_all ();
		run_pending ();
		editor.cancel_button ().translate_coordinates (editor, 0, 0, cx, cy);
		editor.ok_button ().translate_coordinates (editor, 0, 0, ox, oy);
		EXPECT_LT (cx, ox);

		std::vector<Gtk::Widget*> kids =
			dynamic_cast<Gtk::Box&> (page (editor.sets (), 1)->get_widget ()).get_children ();
		Gtk::Table& table = dynamic_cast<Gtk::Table&> (*kids.front ());
		Gtk::Entry* entry = 0;
		for (Gtk::Widget* w : table.get_children ()) {
			if (Gtk::Entry* e = dynamic_cast<Gtk::Entry*> (w)) {
				if (e->get_text () == "Kept") {
					entry = e;
				}
			}
		}
		ASSERT_TRUE (entry);
		entry->set_text ("Changed");
		editor.cancel_button ().clicked ();
	}
	EXPECT_EQ (M::Metadata ()->title (), "Kept");
	EXPECT_FALSE (ui->session ()->dirty ());

	{
		SessionMetadataEditor editor;
		editor.set_session (ui->session ());
		editor.build ();
		std::shared_ptr<SessionMetadataSet> people = page (editor.sets (), 3);
		dynamic_cast<Gtk::Entry&> (people->fields ().front ()->edit_widget ()).set_text ("Words & Co");
		editor.ok_button ().clicked ();
		EXPECT_FALSE (editor.get_visible ());
	}
	EXPECT_EQ (M::Metadata ()->title (), "Kept");
	EXPECT_EQ (M::Metadata ()->lyricist (), "Words & Co");
	EXPECT_EQ (M::Metadata ()->year (), 0u);
	EXPECT_TRUE (ui->session ()->dirty ());
}

/* The other session's values stand below the current ones, escaped;
 * only ticked rows are taken over, per row or for a whole page. */
TEST_F (SessionMetadataTest, ImporterTakesOverTheTickedItems)
{
	const std::string other = home + "/other/other" + SORREL::statefile_suffix;
	g_mkdir_with_parents ((home + "/other").c_str (), 0755);
	Glib::file_set_contents (other, "<?xml version=\"1.0\"?>\n<Session name=\"other\" version=\"7000\"><Metadata>"
					"<title>Rock &amp; Roll</title><artist>&lt;Band&gt;</artist><year>2001</year>"
					"<album>Live</album><course>Theory</course></Metadata></Session>\n");
	M::Metadata ()->set_title ("Mine");
	M::Metadata ()->set_artist ("Me");

	{
		SessionMetadataImporter importer;
		importer.set_session (ui->session ());
		ASSERT_TRUE (importer.prepare (other));
		EXPECT_EQ (tab_names (importer.notebook_ref ()),
			   (std::vector<std::string> { "Track", "Album", "People", "School", "Description" }));

		auto track = std::dynamic_pointer_cast<SessionMetadataSetImportable> (page (importer.sets (), 0));
		auto album = std::dynamic_pointer_cast<SessionMetadataSetImportable> (page (importer.sets (), 1));
		auto school = std::dynamic_pointer_cast<SessionMetadataSetImportable> (page (importer.sets (), 3));
		ASSERT_TRUE (track && album && school);

		std::string values;
		Gtk::TreeModel::Row first = *track->model ()->children ().begin ();
		first.get_value (1, values);
		EXPECT_EQ (values, "<span weight=\"ultralight\" color=\"#777\">Mine</span>\n"
				   "<span weight=\"bold\">Rock &amp; Roll</span>");

		/* the title only, of the track page */
		track->selection_changed ("0");
		EXPECT_TRUE (track->select_all_button ().get_inconsistent ());
		/* the whole album page */
		album->select_all_button ().set_active (true);
		EXPECT_FALSE (album->select_all_button ().get_inconsistent ());
		importer.ok_button ().clicked ();
	}
	EXPECT_EQ (M::Metadata ()->title (), "Rock & Roll");
	EXPECT_EQ (M::Metadata ()->artist (), "Me");
	EXPECT_EQ (M::Metadata ()->album (), "Live");
	EXPECT_EQ (M::Metadata ()->year (), 2001u);
	EXPECT_EQ (M::Metadata ()->course (), "");
	EXPECT_TRUE (ui->session ()->dirty ());
}

/* A session file that cannot be read or holds no metadata is answered
 * with a warning and no pages. */
TEST_F (SessionMetadataTest, ASessionWithoutMetadataIsTold)
{
	struct {
		const char* name;
		const char* contents;
		const char* warning;
	} const cases[] = {
		{ "bare", "<?xml version=\"1.0\"?>\n<Session name=\"bare\" version=\"7000\"/>\n",
		  "The session file didn't contain metadata!\nMaybe this is an old session format?|" },
		{ "cut", "<?xml version=\"1.0\"?>\n<Session name=\"cut\" version=\"7000\"><Metadata><title>Ha",
		  "This session file could not be read!|" },
	};
	for (auto const& c : cases) {
		const std::string file = home + "/" + c.name + "/" + c.name + SORREL::statefile_suffix;
		g_mkdir_with_parents ((home + "/" + c.name).c_str (), 0755);
		Glib::file_set_contents (file, c.contents);

		SessionMetadataImporter importer;
		importer.set_session (ui->session ());
		Answers answers;
		answers.steps = { { true, Gtk::RESPONSE_OK } };
		answers.start ();
		EXPECT_FALSE (importer.prepare (file)) << c.name;
		ASSERT_EQ (answers.texts.size (), 1u) << c.name;
		EXPECT_EQ (answers.texts[0], c.warning) << c.name;
		ASSERT_EQ (answers.message_types.size (), 1u) << c.name;
		EXPECT_EQ (answers.message_types[0], GTK_MESSAGE_WARNING) << c.name;
		EXPECT_EQ (importer.notebook_ref ().get_n_pages (), 0) << c.name;
	}
	EXPECT_FALSE (ui->session ()->dirty ());
}
