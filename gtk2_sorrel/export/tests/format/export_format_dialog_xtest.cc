/* The format profile editor on a running program: what a chosen format
 * cannot hold turns red (and back), the chosen values reach the profile,
 * Cancel puts the profile back, and a profile made from the export
 * window's file page is stored and exported as chosen. */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <sndfile.h>

#include <glibmm/miscutils.h>
#include <gtkmm/cellrenderertoggle.h>

#include "sorrel/any_time.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/export_profile_store.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/sorrel.h"

#include "editor/editor.h"
#include "export/export_dialog.h"
#include "export/export_format_dialog.h"
#include "export/export_format_selector.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/wav_file.h"

using namespace SORREL;

namespace {

samplepos_t const sec = 48000;

/* the row of a list showing text: its colour and whether it is chosen */
struct Row {
	bool found = false;
	std::string color;
	bool selected = false;
};

Row
row (Gtk::TreeView& v, std::string const& text)
{
	Row r;
	Glib::RefPtr<Gtk::TreeModel> m = v.get_model ();
	const int n = m->get_n_columns ();
	for (Gtk::TreeModel::iterator i = m->children ().begin (); i != m->children ().end (); ++i) {
		Glib::ustring t, c;
		i->get_value (n - 1, t);
		if (t == text) {
			r.found = true;
			if (n == 3 && m->get_column_type (1) == G_TYPE_STRING) {
				i->get_value (1, c);
				r.color = c;
			}
			r.selected = v.get_selection ()->is_selected (i);
		}
	}
	return r;
}

/* chosen as a click would: the tree's selection */
void
pick (Gtk::TreeView& v, std::string const& text)
{
	Glib::RefPtr<Gtk::TreeModel> m = v.get_model ();
	const int n = m->get_n_columns ();
	for (Gtk::TreeModel::iterator i = m->children ().begin (); i != m->children ().end (); ++i) {
		Glib::ustring t;
		i->get_value (n - 1, t);
		if (t == text) {
			v.get_selection ()->select (i);
			return;
		}
	}
	ADD_FAILURE () << "no row " << text;
}

/* a click on the check box of a compatibility row */
void
tick (Gtk::TreeView& v, int n)
{
	Gtk::CellRendererToggle* t = dynamic_cast<Gtk::CellRendererToggle*> (v.get_column_cell_renderer (0));
	ASSERT_TRUE (t);
	g_signal_emit_by_name (t->gobj (), "toggled", std::to_string (n).c_str ());
}

bool
in_grid (Gtk::Table& t, Gtk::Widget& w)
{
	for (Gtk::Widget* c : t.get_children ()) {
		if (c == &w) {
			return true;
		}
	}
	return false;
}

class ExportFormatDialogTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	Session* s = nullptr;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-export-format-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ASSERT_TRUE (ui->session ());
		ASSERT_EQ (1u, ui->session ()->new_audio_track (1, 2, nullptr, 1, "Track").size ());
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		write_wav (home + "/tone.wav", (int) sec, 1,
			   [] (int i, int) { return 0.5 * std::sin (2 * M_PI * 441. * i / sec); });
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
	}

	std::string profile_folder () const { return Glib::build_filename (user_config_directory (), "export"); }
};

} // namespace

TEST_F (ExportFormatDialogTest, AChosenFormatReddensWhatItCannotHoldAndTheChoicesReachTheProfile)
{
	ExportFormatSpecPtr spec (new ExportFormatSpecification);
	spec->set_name ("plain");
	ExportFormatDialog d (spec, false);
	d.set_session (s);
	d.show ();
	run_pending ();
	EXPECT_EQ ("Edit Export Format Profile", d.get_title ());
	EXPECT_TRUE (row (d.format_view (), "WAV").selected) << "the profile's own format";
	EXPECT_TRUE (row (d.sample_rate_view (), "48 kHz").selected) << "no rate of its own: the session's";
	EXPECT_TRUE (row (d.sample_format_view (), "16-bit").selected);
	EXPECT_EQ ("Linear encoding options", d.encoding_heading ().get_text ());
	EXPECT_TRUE (d.save ().get_sensitive ());
	EXPECT_FALSE (d.src_quality_combo ().get_sensitive ()) << "the session's rate needs no conversion";

	struct Case {
		char const* what;
		char const* format;
		char const* rate; // or none
		Gtk::TreeView& (ExportFormatDialog::*list) ();
		char const* item;
		char const* color;
		bool saveable;
	} const cases[] = {
		{ "MP3 cannot hold 96 kHz", "MP3", nullptr, &ExportFormatDialog::sample_rate_view, "96 kHz", "red",
		  true },
		{ "MP3 holds 48 kHz", "MP3", nullptr, &ExportFormatDialog::sample_rate_view, "48 kHz", "white", true },
		{ "96 kHz chosen: MP3 cannot hold it", "MP3", "96 kHz", &ExportFormatDialog::format_view, "MP3", "red",
		  false },
		{ "WAV holds 96 kHz", "WAV", "96 kHz", &ExportFormatDialog::sample_rate_view, "96 kHz", "white", true },
		{ "MP3 stays red at 96 kHz", "WAV", "96 kHz", &ExportFormatDialog::format_view, "MP3", "red", true },
		{ "44.1 kHz: MP3 back", "WAV", "44.1 kHz", &ExportFormatDialog::format_view, "MP3", "white", true },
		{ "FLAC cannot hold float", "FLAC", nullptr, &ExportFormatDialog::sample_format_view, "float", "red",
		  true },
		{ "FLAC holds 24-bit", "FLAC", nullptr, &ExportFormatDialog::sample_format_view, "24-bit", "white",
		  true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		pick (d.format_view (), c.format);
		if (c.rate) {
			pick (d.sample_rate_view (), c.rate);
		}
		run_pending ();
		EXPECT_EQ (c.color, row ((d.*c.list) (), c.item).color);
		EXPECT_EQ (c.saveable, d.save ().get_sensitive ());
	}

	/* the page follows the format */
	pick (d.format_view (), "Ogg Vorbis");
	EXPECT_EQ ("Ogg Vorbis options", d.encoding_heading ().get_text ());
	EXPECT_TRUE (in_grid (d.encoding_grid (), d.codec_quality_combo ()));
	EXPECT_TRUE (in_grid (d.encoding_grid (), d.tag ()));
	EXPECT_TRUE (d.tag ().get_active ()) << "a WAV profile that tags where it can shows it on Ogg Vorbis";
	d.tag ().set_active (false);
	EXPECT_FALSE (spec->tag ());
	d.tag ().set_active (true);
	pick (d.format_view (), "Broadcast Wave");
	EXPECT_EQ ("Broadcast Wave options", d.encoding_heading ().get_text ());
	EXPECT_FALSE (in_grid (d.encoding_grid (), d.tag ()));
	EXPECT_TRUE (spec->has_broadcast_info ());

	/* a medium ticked: only what it takes stays white; unticked, back */
	pick (d.format_view (), "WAV");
	pick (d.sample_rate_view (), "48 kHz");
	tick (d.compatibility_view (), 0);
	run_pending ();
	EXPECT_EQ ("red", row (d.sample_rate_view (), "48 kHz").color) << "a CD holds 44.1 kHz";
	EXPECT_EQ ("red", row (d.format_view (), "Ogg Vorbis").color);
	EXPECT_FALSE (d.save ().get_sensitive ());
	tick (d.compatibility_view (), 0);
	EXPECT_EQ ("white", row (d.sample_rate_view (), "48 kHz").color);
	EXPECT_TRUE (d.save ().get_sensitive ());
	EXPECT_EQ (0, d.compatibility_view ().get_selection ()->count_selected_rows ()) << "never highlighted";

	/* the values chosen are the profile's */
	pick (d.format_view (), "FLAC");
	pick (d.sample_rate_view (), "44.1 kHz");
	pick (d.sample_format_view (), "24-bit");
	pick (d.dither_type_view (), "Triangular");
	d.trim_end ().set_active (true);
	d.normalize ().set_active (true);
	d.loudness ().set_active (true);
	d.loudness_target ().set_value (-16);
	d.name ().set_text ("Master");
	d.command ().set_text ("flac --test %f");
	d.cue ().set_active (true);
	EXPECT_FALSE (d.peak_target ().get_sensitive ());
	EXPECT_TRUE (d.true_peak ().get_sensitive ());
	EXPECT_TRUE (d.src_quality_combo ().get_sensitive ()) << "44.1 kHz is converted from 48";
	d.src_quality_combo ().set_active (3);
	EXPECT_EQ (": FLAC 24-bit 44100 Hz, normalised (loudness), dithered, trimmed, CUE",
		   d.description ().get_text ());
	EXPECT_TRUE (d.save ().get_sensitive ());
	d.save ().clicked ();
	EXPECT_EQ (ExportFormatBase::F_FLAC, spec->format_id ());
	EXPECT_FALSE (spec->has_broadcast_info ());
	EXPECT_EQ (44100u, spec->sample_rate ());
	EXPECT_EQ (ExportFormatBase::SF_24, spec->sample_format ());
	EXPECT_EQ (ExportFormatBase::D_Tri, spec->dither_type ());
	EXPECT_EQ (ExportFormatBase::SRC_Linear, spec->src_quality ());
	EXPECT_TRUE (spec->trim_end () && spec->normalize () && spec->normalize_loudness () && spec->with_cue ());
	EXPECT_EQ (-16.f, spec->normalize_lufs ());
	EXPECT_EQ ("Master", spec->name ());
	EXPECT_EQ ("flac --test %f", spec->command ());

	/* kept and read back by the store as chosen */
	std::string const folder = home + "/profiles";
	ExportProfileStore store (folder);
	spec->set_id ("master-1");
	ASSERT_TRUE (store.save_format (*spec)) << store.errors ();
	std::vector<ExportFormatSpecPtr> back = store.load_formats ();
	ASSERT_EQ (1u, back.size ());
	EXPECT_EQ (spec->description (true), back[0]->description (true));
	EXPECT_EQ (ExportFormatBase::SRC_Linear, back[0]->src_quality ());
}

TEST_F (ExportFormatDialogTest, CancelPutsTheProfileBackAsItWasWhenTheEditorOpened)
{
	ExportFormatSpecPtr spec (new ExportFormatSpecification);
	spec->set_name ("kept");
	spec->set_format_id (ExportFormatBase::F_AIFF);
	spec->set_sample_format (ExportFormatBase::SF_24);
	spec->set_sample_rate (96000);
	ExportFormatDialog d (spec, true);
	d.set_session (s);
	d.show ();
	run_pending ();
	EXPECT_EQ ("New Export Format Profile", d.get_title ());
	EXPECT_TRUE (row (d.sample_rate_view (), "96 kHz").selected) << "its own rate kept";
	EXPECT_TRUE (row (d.sample_format_view (), "24-bit").selected);

	pick (d.format_view (), "MP3");
	pick (d.sample_rate_view (), "22.05 kHz");
	d.name ().set_text ("changed");
	d.normalize ().set_active (true);
	EXPECT_EQ (ExportFormatBase::F_MP3, spec->format_id ());
	d.cancel ().clicked ();
	run_pending ();
	EXPECT_EQ ("kept", spec->name ());
	EXPECT_EQ (ExportFormatBase::F_AIFF, spec->format_id ());
	EXPECT_EQ (ExportFormatBase::SF_24, spec->sample_format ());
	EXPECT_EQ (96000u, spec->sample_rate ());
	EXPECT_FALSE (spec->normalize ());
	EXPECT_EQ ("kept", d.name ().get_text ()) << "the controls reloaded";
	EXPECT_TRUE (row (d.format_view (), "AIFF").selected);
	EXPECT_FALSE (d.normalize ().get_active ());
}

TEST_F (ExportFormatDialogTest, AProfileMadeOnTheFilePageIsStoredAndExportedAsChosen)
{
	boost::shared_ptr<Track> t = boost::dynamic_pointer_cast<Track> (s->route_by_name ("Track"));
	ASSERT_TRUE (t);
	auto srcs = s->import_audio_file (home + "/tone.wav");
	SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
	boost::shared_ptr<SORREL::Region> r = SORREL::AudioRegion::create (*s, sl, "tone", 0, sec);
	t->playlist ()->add_region (r, 0);
	s->maybe_update_session_range (0, sec);
	std::string const out = home + "/out";
	std::filesystem::create_directories (out);

	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	d.show ();
	run_pending ();
	ExportFormatSelector& sel = d.format_selector ();
	EXPECT_FALSE (sel.edit_button ().get_sensitive ()) << "no profile yet";
	EXPECT_TRUE (sel.new_button ().get_sensitive ());

	std::string title;
	Answers a { { { false, Gtk::RESPONSE_APPLY, [&] (GtkWidget* w) {
			       ExportFormatDialog* f = dynamic_cast<ExportFormatDialog*> (Glib::wrap (GTK_WINDOW (w)));
			       ASSERT_TRUE (f);
			       title = f->get_title ();
			       pick (f->format_view (), "FLAC");
			       pick (f->sample_rate_view (), "44.1 kHz");
			       pick (f->sample_format_view (), "24-bit");
			       f->name ().set_text ("For the CD");
			       /* a tenth of a second before the sound */
			       f->silence_start ().set_mode (AudioClock::Samples);
			       f->silence_start ().set (sec / 10, true);
			       f->add_silence_start ().set_active (true);
			       EXPECT_TRUE (f->save ().get_sensitive ());
		       } } } };
	a.start ();
	sel.new_button ().clicked ();
	run_pending ();
	ASSERT_EQ (1u, a.done);
	EXPECT_EQ ("New Export Format Profile", title);
	EXPECT_TRUE (sel.edit_button ().get_sensitive ());
	EXPECT_EQ ("FLAC", d.type_combo ().get_active_text ()) << "the page shows the profile";
	EXPECT_EQ ("24-bit integer", d.depth_combo ().get_active_text ());
	EXPECT_EQ ("44100 Hz", d.rate_combo ().get_active_text ());

	ExportProfileStore store (profile_folder ());
	std::vector<ExportFormatSpecPtr> kept = store.load_formats ();
	ASSERT_EQ (1u, kept.size ()) << store.errors ();
	EXPECT_EQ ("For the CD", kept[0]->name ());
	EXPECT_EQ (ExportFormatBase::F_FLAC, kept[0]->format_id ());
	EXPECT_EQ (ExportFormatBase::SF_24, kept[0]->sample_format ());
	EXPECT_EQ (44100u, kept[0]->sample_rate ());
	EXPECT_EQ (sec / 10, convert_to_samples (*s, kept[0]->silence_beginning ()));

	d.folder_entry ().set_text (out);
	d.label_entry ().set_text ("cd");
	ASSERT_TRUE (d.export_button ()->get_sensitive ()) << d.warning_text ();
	d.export_button ()->clicked ();
	run_pending ();
	EXPECT_EQ ("", d.failure ());
	SF_INFO info {};
	SNDFILE* sf = sf_open ((out + "/cd.flac").c_str (), SFM_READ, &info);
	ASSERT_TRUE (sf) << "no file";
	std::vector<float> v (info.frames * info.channels);
	sf_readf_float (sf, v.data (), info.frames);
	sf_close (sf);
	EXPECT_EQ (SF_FORMAT_FLAC | SF_FORMAT_PCM_24, info.format);
	EXPECT_EQ (44100, info.samplerate);
	/* the second at 44.1 kHz after the added tenth */
	EXPECT_EQ (44100 + 4410, info.frames);
	float before = 0, after = 0;
	for (sf_count_t f = 0; f < info.frames; ++f) {
		(f < 4400 ? before : after) = std::max (f < 4400 ? before : after, std::fabs (v[f * info.channels]));
	}
	EXPECT_EQ (0.f, before) << "silence first";
	EXPECT_GT (after, 0.1f) << "then the tone";

	/* the next window opens on the stored profile; Remove takes it away */
	ExportDialog e (*ed, "Export", ExportDialog::SessionExport);
	e.set_session (s);
	EXPECT_EQ ("FLAC", e.type_combo ().get_active_text ());
	Answers yes { { { true, Gtk::RESPONSE_YES } } };
	yes.start ();
	e.format_selector ().remove_button ().clicked ();
	run_pending ();
	EXPECT_EQ (1u, yes.done);
	EXPECT_NE (std::string::npos, yes.texts[0].find ("Do you really want to remove the format?"));
	EXPECT_TRUE (store.load_formats ().empty ());
	EXPECT_FALSE (e.format_selector ().edit_button ().get_sensitive ());
	t->playlist ()->clear ();
}
