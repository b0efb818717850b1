/* Loading damaged and odd sessions in the running program: each shows
 * its dialog or message, is answered there, and loses nothing of what is
 * on disk. Also the safety backup of unsaved changes and the load that
 * waits for the engine setup dialog. */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <regex>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtk/gtk.h>

#include "config/actions.h"
#include "guikit/action_manager.h"
#include "kiln/xml++.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/bus_profile.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/silent_file_source.h"

#include "engine_setup/engine_dialog.h"
#include "tests/app_fixture.h"
#include "tests/wav_file.h"

namespace {

// Text and binary content go through the same call, so WAV and MIDI files compare byte for byte in
// tree_of. A file that cannot be read throws Glib::FileError.
std::string
read_file (std::string const& p)
{
	return Glib::file_get_contents (p);
}

// The whole content is replaced through a temporary file renamed over the old one, so the folder
// itself has to be writable, not just the file.
void
write_file (std::string const& p, std::string const& text)
{
	Glib::file_set_contents (p, text);
}

// Only the first match is changed. When the text is not there, the assertion records a fatal
// failure and leaves this function alone: the caller runs on with the text as it was, and its own
// caller has to look for the failure, as ASSERT_NO_FATAL_FAILURE around the damage does.
void
replace_once (std::string& text, std::string const& from, std::string const& to)
{
	const size_t at = text.find (from);
	ASSERT_NE (at, std::string::npos) << from;
	text.replace (at, from.size (), to);
}

/* every file below a folder with its content */
std::string
tree_of (std::string const& dir)
{
	std::string r;
	Glib::Dir d (dir);
	std::vector<std::string> names (d.begin (), d.end ());
	// A folder is read in no fixed order, so two listings of the same content only compare equal
	// once sorted.
	std::sort (names.begin (), names.end ());
	for (auto const& n : names) {
		const std::string p = Glib::build_filename (dir, n);
		if (n == "peaks") {
			/* the engine's cache of waveform peaks, made in the background by any load */
			continue;
		}
		if (n == SORREL::lock_file_name) {
			/* who has the session open, not what is in it */
			continue;
		}
		// The path goes in before the content, so an empty file or folder that appears or vanishes
		// shows up as well. Paths are full ones: two results compare only for the same folder.
		// Modes and times are not part of it.
		r += p + "\n";
		r += Glib::file_test (p, Glib::FILE_TEST_IS_DIR) ? tree_of (p) : read_file (p);
	}
	return r;
}

// Walks the widget tree depth first, adding to what the caller passes in. Each label's text is
// closed with a "|", so a pattern can use [^|]* to stay within one label. Radio buttons are listed
// in the order of the containers, which is what picking one by index relies on.
void
collect (GtkWidget* w, std::string& text, std::vector<GtkWidget*>& radios)
{
	if (GTK_IS_RADIO_BUTTON (w)) {
		radios.push_back (w);
	}
	if (GTK_IS_LABEL (w)) {
		text += gtk_label_get_text (GTK_LABEL (w));
		text += "|";
	}
	if (GTK_IS_CONTAINER (w)) {
		GList* kids = gtk_container_get_children (GTK_CONTAINER (w));
		for (GList* k = kids; k; k = k->next) {
			collect (GTK_WIDGET (k->data), text, radios);
		}
		// The list belongs to the caller, the widgets in it do not, so only the list is freed.
		g_list_free (kids);
	}
}

// Depth first as well, giving the first file chooser button below the widget or 0. The loop ends
// on a hit but still falls through to freeing the list.
GtkWidget*
find_chooser (GtkWidget* w)
{
	if (GTK_IS_FILE_CHOOSER_BUTTON (w)) {
		return w;
	}
	GtkWidget* r = 0;
	if (GTK_IS_CONTAINER (w)) {
		GList* kids = gtk_container_get_children (GTK_CONTAINER (w));
		for (GList* k = kids; k && !r; k = k->next) {
			r = find_chooser (GTK_WIDGET (k->data));
		}
		g_list_free (kids);
	}
	return r;
}

/* One dialog the load is to show, by its title: the radio button to pick
 * (by its label), what to do to it before answering, the response. */
struct Step {
	// Compared whole with the window's title; an empty one stands for a dialog without a title, as
	// the older-format message has.
	std::string title;
	int response;
	// Has to equal the button's label exactly. Left empty, no radio button is touched and the
	// dialog's own choice stands.
	std::string pick = std::string ();
	// Runs once, after the pick, with the dialog still open and some rounds left before the
	// answer.
	std::function<void (GtkWidget*)> before = std::function<void (GtkWidget*)> ();
};

/* Answers the steps in order from inside their modal loops, keeping
 * what each dialog showed; with MZ_SHOTS set each is saved there. */
struct Answerer {
	std::vector<Step> steps;
	std::string name;
	// Index of the step being waited for, and so also the number of steps answered. It goes up
	// when the answer is queued, slightly before the dialog gets it.
	size_t done = 0;
	// Ticks for which the current step's dialog has been seen; back to 0 for the next step.
	int rounds = 0;
	// One entry for each step whose dialog was read, in the order of the steps.
	std::vector<std::string> texts;
	// Titles of the dialogs that close_stray had to close. A test that wants no surprises checks
	// that this is empty.
	std::vector<std::string> unexpected;

	// Gives the shown dialog with that title, the last one in the list if there are several, or 0.
	// Hidden dialogs are passed over, since a toplevel stays in GTK's list while it exists, shown
	// or not.
	static GtkWidget* visible (std::string const& title)
	{
		GtkWidget* r = 0;
		GList* tops = gtk_window_list_toplevels ();
		for (GList* l = tops; l; l = l->next) {
			GtkWindow* w = GTK_WINDOW (l->data);
			const char* t = gtk_window_get_title (w);
			if (GTK_IS_DIALOG (w) && gtk_widget_get_visible (GTK_WIDGET (w)) && title == (t ? t : "")) {
				r = GTK_WIDGET (w);
			}
		}
		g_list_free (tops);
		return r;
	}

	// Called before done goes up, so the number in the file name is the step's index: the first
	// dialog of "load-problem-0" becomes load-problem-0-0.png. Without the variable, or before the
	// dialog has a window, nothing is written.
	void shoot (GtkWidget* d)
	{
		char const* dir = getenv ("MZ_SHOTS");
		GdkWindow* win = gtk_widget_get_window (d);
		if (!dir || !win) {
			return;
		}
		int w = 0, h = 0;
		gdk_drawable_get_size (win, &w, &h);
		if (GdkPixbuf* pb = gdk_pixbuf_get_from_drawable (0, win, 0, 0, 0, 0, 0, w, h)) {
			const std::string f = Glib::build_filename (dir, name + "-" + std::to_string (done) + ".png");
			gdk_pixbuf_save (pb, f.c_str (), "png", 0, NULL);
			g_object_unref (pb);
		}
	}

	/* a dialog no step expects is closed after a while, so that a wrong
	 * turn fails the test instead of hanging it */
	int stray_rounds = 0;
	sigc::connection timer;
	// The timer holds a plain pointer to this object. Without the disconnect, a tick after the end
	// of the scope would run on a dead Answerer.
	~Answerer () { timer.disconnect (); }

	// Called on the ticks where no step's dialog is up. Only modal dialogs count, since those are
	// the ones that hold up the load in a loop of their own. The result is always true, because
	// false would remove the timer.
	bool close_stray ()
	{
		GtkWidget* stray = 0;
		GList* tops = gtk_window_list_toplevels ();
		for (GList* l = tops; l; l = l->next) {
			GtkWindow* w = GTK_WINDOW (l->data);
			if (GTK_IS_DIALOG (w) && gtk_widget_get_visible (GTK_WIDGET (w)) && gtk_window_get_modal (w)) {
				stray = GTK_WIDGET (w);
			}
		}
		g_list_free (tops);
		// With a tick every 20 ms, 150 rounds are about 3 seconds. Rounds without a stray dialog
		// neither count nor reset the counter; it restarts when a step's dialog is seen or a stray
		// one has been closed.
		if (!stray || ++stray_rounds < 150) {
			return true;
		}
		stray_rounds = 0;
		const char* t = gtk_window_get_title (GTK_WINDOW (stray));
		unexpected.push_back (t ? t : "(untitled)");
		gtk_dialog_response (GTK_DIALOG (stray), GTK_RESPONSE_DELETE_EVENT);
		return true;
	}

	// One step is spread over eight ticks of its dialog being visible: on the fourth the texts are
	// read and the choices made, on the eighth the picture is taken and the answer queued. At 20
	// ms a tick that is about 80 and 160 ms after it appears. Once all steps are done, it only
	// watches for stray dialogs.
	bool tick ()
	{
		if (done >= steps.size ()) {
			return close_stray ();
		}
		// Steps are strictly in order: a later step's dialog that shows up first is not
		// recognised, and if modal it ends up as a stray one.
		Step const& s = steps[done];
		GtkWidget* d = visible (s.title);
		if (!d) {
			return close_stray ();
		}
		stray_rounds = 0;
		++rounds;
		// Equality, not "at least", so that the text is stored once and the step's before function
		// runs once for each dialog.
		if (rounds == 4) {
			std::string text;
			std::vector<GtkWidget*> radios;
			// A message dialog's two texts are taken from its properties first, as
			// "text|secondary|". The walk over its labels may then add the same words again, which
			// does no harm to patterns that are searched for anywhere in the text.
			if (GTK_IS_MESSAGE_DIALOG (d)) {
				gchar* t = 0;
				gchar* t2 = 0;
				g_object_get (d, "text", &t, "secondary-text", &t2, NULL);
				text = std::string (t ? t : "") + "|" + (t2 ? t2 : "") + "|";
				g_free (t);
				g_free (t2);
			}
			collect (d, text, radios);
			texts.push_back (text);
			for (GtkWidget* r : radios) {
				const char* l = gtk_button_get_label (GTK_BUTTON (r));
				if (!s.pick.empty () && l && s.pick == l) {
					gtk_toggle_button_set_active (GTK_TOGGLE_BUTTON (r), TRUE);
				}
			}
			if (s.before) {
				s.before (d);
			}
		}
		/* what was picked or chosen settles first, and is drawn */
		if (rounds < 8) {
			return true;
		}
		shoot (d);
		rounds = 0;
		// The reference keeps the widget alive until the idle handler has run, even if something
		// else destroys the dialog in between.
		g_object_ref (d);
		// Copied out, so that the idle handler holds no reference to the step or to this object,
		// which may be gone by the time it runs.
		const int response = s.response;
		Glib::signal_idle ().connect_once ([d, response] () {
			gtk_dialog_response (GTK_DIALOG (d), response);
			g_object_unref (d);
		});
		++done;
		return true;
	}

	void start () { timer = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &Answerer::tick), 20); }
};

/* Another program with the session open: a child that holds the folder's
 * lock as a session tool would, until it is killed. */
pid_t
hold_lock (std::string const& folder)
{
	// The child sends one byte through this pipe when it has the lock and has written its line.
	// The parent waits for that byte, so a load started after the return meets a lock already
	// held.
	int ready[2];
	if (pipe (ready) != 0) {
		return -1;
	}
	pid_t pid = fork ();
	if (pid == 0) {
		int fd = ::open ((folder + "/" + SORREL::lock_file_name).c_str (), O_RDWR | O_CREAT, 0644);
		if (fd >= 0 && flock (fd, LOCK_EX) == 0) {
			std::string const me = std::to_string (getpid ()) + " martenzeta6-copy-mixer\n";
			// The file is emptied only now, under the lock, and not by O_TRUNC at opening, which
			// would wipe the line of whoever held it. The line is the process number and a program
			// name, and the case "open in another program" expects both in the error shown.
			if (ftruncate (fd, 0) == 0 && pwrite (fd, me.data (), me.size (), 0) == (ssize_t) me.size ()) {
				ssize_t w = write (ready[1], "x", 1);
				(void) w;
			}
		}
		// The child must not return into the test. Staying here also keeps the descriptor open,
		// and the lock lasts as long as that does.
		for (;;) {
			pause ();
		}
	}
	char c = 0;
	ssize_t r = read (ready[0], &c, 1);
	close (ready[0]);
	close (ready[1]);
	return r == 1 ? pid : -1;
}

// Put into the "Vox" route by the plug-in case. The dialog's pattern there repeats the name, and
// the check after saving looks for the unique-id, so a change here has to be made in both.
const char* const foreign_plugin = "<Processor id=\"987654\" name=\"Spring Reverb\" active=\"1\" type=\"lv2\" "
				   "unique-id=\"urn:example:spring\" count=\"1\"/>";

// The tests share one running user interface and engine, and each builds its sessions with
// make_base in folders of its own. The damage and the checks find the files through vox_file and
// keys_file, which depend on the paths that make_base noted last.
class LoadProblems : public AppFixture
{
protected:
	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-load-XXXXXX")) {
			return;
		}
		start_ui ();
		ASSERT_NO_FATAL_FAILURE (start_engine ());
		ui->attach_to_engine ();
	}

	/* A saved session "Base" in the folder: a track "Vox" playing a file
	 * of its own, a MIDI track "Keys" over a file of its own. */
	static void make_base (std::string const& folder, std::function<void (SORREL::Session&)> const& more = 0)
	{
		/* what the last test left unsaved is not asked about */
		if (ui->session ()) {
			ui->session ()->set_clean ();
		}
		ASSERT_EQ (0, ui->unload_session (false));
		SORREL::BusProfile bp;
		// Owned by this function alone: the session is destroyed on return, so the user interface
		// later loads the folder from disk and not something still open here.
		std::unique_ptr<SORREL::Session> s (
			new SORREL::Session (*SORREL::AudioEngine::instance (), folder, "Base", &bp));
		auto vox = s->routes ().new_audio_track (1, 2, 0, 1, "Vox").front ();
		write_wav (home + "/vox.wav", 4800);
		auto srcs = s->media ().import_audio_file (home + "/vox.wav");
		ASSERT_EQ (1u, srcs.size ());
		// The name is read back from the imported source instead of assumed to be that of the WAV,
		// as the import decides what its copy is called.
		vox_name = Glib::path_get_basename (srcs.front ()->path ());
		/* the media folders are named after the session's folder */
		vox_rel = srcs.front ()->path ().substr (s->path ().size ());
		keys_rel = Glib::build_filename (s->midi_path (), "Keys.mid").substr (s->path ().size ());
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		vox->playlist ()->add_region (SORREL::AudioRegion::create (*s, sl, "vox"), 0);

		auto keys = s->routes ().new_midi_track (1, "Keys").front ();
		auto src =
			SORREL::SourceFactory::createWritable (*s, Glib::build_filename (s->midi_path (), "Keys.mid"));
		{
			// The source's lock is held from the start of the write to its completion; each call
			// is handed the lock as proof of that.
			Glib::Threads::Mutex::Lock lm (src->mutex ());
			src->mark_streaming_write_started (lm, 0);
			// Plain MIDI messages of three bytes each: note 60 on with velocity 100 at beat 0, and
			// off at beat 1.
			uint8_t on[] = { 0x90, 60, 100 }, off[] = { 0x80, 60, 0 };
			src->append_event_beats (lm, SORREL::MidiModel::Event (1, Horolog::Beats (0, 0), 3, on));
			src->append_event_beats (lm, SORREL::MidiModel::Event (1, Horolog::Beats (1, 0), 3, off));
			src->mark_streaming_write_completed (lm);
		}
		keys->playlist ()->add_region (
			SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, src), "keys", 0, 48000), 0);
		ASSERT_EQ (0, s->state ().save_state (""));
		// Runs after the save, so what it changes reaches the disk only if it saves again itself.
		if (more) {
			more (*s);
		}
	}

	// Set by make_base and valid for the session it made last. The two paths are relative to the
	// session's folder, and what is left of a leading slash only doubles the one that vox_file and
	// keys_file put in.
	static inline std::string vox_name, vox_rel, keys_rel;

	static std::string state_of (std::string const& folder) { return folder + "/Base" + SORREL::statefile_suffix; }

	static std::string vox_file (std::string const& folder) { return folder + "/" + vox_rel; }

	static std::string keys_file (std::string const& folder) { return folder + "/" + keys_rel; }

	// Gives the source of the first region on "Vox". The result is empty when there is no such
	// track, when its playlist is empty, or when the source is not an audio file source, so
	// callers test it before using it.
	static boost::shared_ptr<SORREL::AudioFileSource> vox_source (SORREL::Session& s)
	{
		auto t = boost::dynamic_pointer_cast<SORREL::Track> (s.routes ().route_by_name ("Vox"));
		if (!t || t->playlist ()->empty ()) {
			return boost::shared_ptr<SORREL::AudioFileSource> ();
		}
		return boost::dynamic_pointer_cast<SORREL::AudioFileSource> (
			t->playlist ()->region_list ().front ()->source ());
	}
};

} // namespace

TEST_F (LoadProblems, EachDamagedOrOddSessionShowsItsDialogAndLosesNothing)
{
	// One row of the table: a fresh session is saved, damaged, loaded through the user interface
	// with the steps answering its dialogs, then compared and checked. The loop below fixes that
	// order.
	struct Case {
		const char* what;
		/* done to the saved session before it is loaded */
		std::function<void (std::string const& folder)> damage;
		std::vector<Step> steps;
		/* what each dialog shows, in order (a pattern) */
		std::vector<std::string> shows;
		// What load_session has to return: 0 for a session that opens, -1 for a load that was
		// refused or stopped.
		int result;
		/* checks the loaded session (none when the load failed) */
		std::function<void (std::string const& folder, SORREL::Session*)> check;
		/* bytes of the folder as the damage left them, after the load */
		bool untouched;
	};
	// Outside every session folder, so a file moved here is really missing from the session, yet
	// under the same home so that rename can move it.
	const std::string elsewhere = home + "/elsewhere";
	g_mkdir_with_parents (elsewhere.c_str (), 0755);
	// Shared by two functions of one case: the damage starts the process, the check ends it.
	pid_t holder = -1;
	// The file is renamed in place, not deleted. Under the name with ".away" the load does not
	// find it, while tree_of still covers its content.
	auto lose = [] (std::string const& f) { ASSERT_EQ (0, ::rename (f.c_str (), (f + ".away").c_str ())); };
	// The quotes belong to the text looked for, so a number that merely begins with the current
	// version is not taken for it.
	auto set_version = [] (std::string const& folder, const char* v) {
		std::string t = read_file (state_of (folder));
		replace_once (t, "version=\"" + std::to_string (SORREL::Session::state_format_version) + "\"",
			      std::string ("version=\"") + v + "\"");
		write_file (state_of (folder), t);
	};
	// Builds the one pattern of a "Loading Error" dialog. As [^|]* matches line breaks but no "|",
	// the reason has to stand in the same label as the opening sentence. The reason is a pattern
	// too, so its parentheses need escaping.
	auto loading_error = [] (std::string const& why) {
		return std::vector<std::string> { "did not load successfully:\n[^|]*" + why };
	};

	const Case cases[] = {
		{ "a missing file, skipped",
		  [&] (std::string const& f) { lose (vox_file (f)); },
		  { { "Missing File", Gtk::RESPONSE_OK, "Skip this file" } },
		  { "MartenZeta cannot find the audio file\n\n" },
		  0,
		  [&] (std::string const& f, SORREL::Session* s) {
			  ASSERT_TRUE (s);
			  EXPECT_EQ (1u, s->media ().missing_filesources (SORREL::DataType::AUDIO).size ());
			  auto t = boost::dynamic_pointer_cast<SORREL::Track> (s->routes ().route_by_name ("Vox"));
			  ASSERT_TRUE (t);
			  EXPECT_EQ (1u, t->playlist ()->n_regions ()) << "the region stays, playing silence";
			  // Saving with the file still missing must not drop it from the session, or putting
			  // the file back later would no longer help.
			  ASSERT_EQ (0, s->state ().save_state (""));
			  EXPECT_NE (std::string::npos, read_file (state_of (f)).find (vox_name)) << "still named";
		  },
		  true },
		{ "missing audio and MIDI, all skipped: the MIDI report follows",
		  [&] (std::string const& f) {
			  lose (vox_file (f));
			  lose (keys_file (f));
		  },
		  { { "Missing File", Gtk::RESPONSE_OK, "Skip all missing files" },
		    { "Missing Source Files", Gtk::RESPONSE_OK } },
		  { "cannot find the audio file",
		    "This session misses following midi files.\nThey have been replaced with "
		    "silence:\n\nKeys.mid\n" },
		  0,
		  [&] (std::string const&, SORREL::Session* s) {
			  ASSERT_TRUE (s);
			  EXPECT_EQ (1u, s->media ().missing_filesources (SORREL::DataType::MIDI).size ());
		  },
		  true },
		{ "a missing file, loading stopped",
		  [&] (std::string const& f) { lose (vox_file (f)); },
		  { { "Missing File", Gtk::RESPONSE_OK, "Stop loading this session" },
		    { "Loading Error", Gtk::RESPONSE_OK } },
		  { "cannot find the audio file", "loading was stopped" },
		  -1,
		  [&] (std::string const&, SORREL::Session* s) { EXPECT_FALSE (s); },
		  true },
		{ "a missing file, closed: loading stopped",
		  [&] (std::string const& f) { lose (vox_file (f)); },
		  { { "Missing File", Gtk::RESPONSE_DELETE_EVENT }, { "Loading Error", Gtk::RESPONSE_OK } },
		  { "cannot find the audio file", "did not load successfully" },
		  -1,
		  [&] (std::string const&, SORREL::Session* s) { EXPECT_FALSE (s); },
		  true },
		{ "a missing file found in the folder chosen",
		  [&] (std::string const& f) {
			  ASSERT_EQ (0, ::rename (vox_file (f).c_str (), (elsewhere + "/" + vox_name).c_str ()));
		  },
		  { { "Missing File", Gtk::RESPONSE_OK, "Add chosen folder to search path, and try again",
		      [&] (GtkWidget* d) {
			      GtkWidget* chooser = find_chooser (d);
			      ASSERT_TRUE (chooser);
			      // The chooser takes up a new folder in its own time; the rounds left between
			      // this and the answer give it that.
			      gtk_file_chooser_set_current_folder (GTK_FILE_CHOOSER (chooser), elsewhere.c_str ());
		      } } },
		  { "cannot find the audio file" },
		  0,
		  [&] (std::string const&, SORREL::Session* s) {
			  ASSERT_TRUE (s);
			  ASSERT_TRUE (vox_source (*s));
			  EXPECT_EQ (elsewhere + "/" + vox_name, vox_source (*s)->path ());
			  /* the engine names the file by its full path: the folder is where it looks */
			  EXPECT_EQ (elsewhere, s->media ().missing_file_replacement ());
			  EXPECT_TRUE (s->media ().missing_filesources (SORREL::DataType::AUDIO).empty ());
			  ::unlink ((elsewhere + "/" + vox_name).c_str ());
		  },
		  true },
		{ "a file found in two places, the second chosen",
		  [&] (std::string const& f) {
			  // A second media folder inside the same session, holding a file of the same name,
			  // gives the load two candidates to ask about.
			  const std::string other = f + "/interchange/Older/audiofiles";
			  g_mkdir_with_parents (other.c_str (), 0755);
			  write_file (other + "/" + vox_name, read_file (vox_file (f)));
		  },
		  { { "Ambiguous File", Gtk::RESPONSE_OK, "",
		      [] (GtkWidget* d) {
			      // The labels hold paths, so the button is picked by position instead of by the
			      // step's label. The collected text is not used here; the check expects the
			      // second button to be the copy under "Older".
			      std::string t;
			      std::vector<GtkWidget*> radios;
			      collect (d, t, radios);
			      ASSERT_EQ (2u, radios.size ());
			      gtk_toggle_button_set_active (GTK_TOGGLE_BUTTON (radios[1]), TRUE);
		      } } },
		  { "in the following places:\n\n" },
		  0,
		  [&] (std::string const& f, SORREL::Session* s) {
			  ASSERT_TRUE (s && vox_source (*s));
			  EXPECT_EQ (f + "/interchange/Older/audiofiles/" + vox_name, vox_source (*s)->path ());
		  },
		  true },
		{ "a plug-in this system lacks",
		  [&] (std::string const& f) {
			  std::string t = read_file (state_of (f));
			  // Takes the first "</Route>" after the name, which makes the plug-in the last child
			  // of that route. If the name is missing, the search starts at npos, finds nothing
			  // either, and the assertion below catches both.
			  const size_t at = t.find ("</Route>", t.find ("name=\"Vox\""));
			  ASSERT_NE (at, std::string::npos);
			  t.insert (at, foreign_plugin);
			  write_file (state_of (f), t);
		  },
		  { { "Missing Plugins", Gtk::RESPONSE_OK } },
		  { "This session contains the following plugins that cannot be found on this system:\n\nSpring "
		    "Reverb\n" },
		  0,
		  [&] (std::string const& f, SORREL::Session* s) {
			  ASSERT_TRUE (s);
			  s->set_dirty ();
			  ASSERT_EQ (0, s->state ().save_state (""));
			  EXPECT_NE (std::string::npos, read_file (state_of (f)).find ("urn:example:spring")) << "kept";
		  },
		  false },
		{ "a folder marked read-only",
		  [&] (std::string const& f) {
			  ::chmod (state_of (f).c_str (), 0444);
			  ::chmod (f.c_str (), 0555);
		  },
		  { { "Read-only Session", Gtk::RESPONSE_OK } },
		  { "This session has been opened in read-only mode.\n\nYou will not be able to record or save." },
		  0,
		  [&] (std::string const& f, SORREL::Session* s) {
			  ASSERT_TRUE (s);
			  EXPECT_FALSE (s->state ().writable ());
			  for (auto const& a : ActionManager::write_sensitive_actions) {
				  EXPECT_FALSE (a->get_sensitive ()) << a->get_name ();
			  }
			  EXPECT_TRUE (ActionManager::get_action ("Main", "Close", true)->get_sensitive ());
			  // A save with changes pending has to fail here. The session is then marked clean and
			  // closed at once, so that no question about unsaved changes comes up, and the modes
			  // are put back only after that.
			  s->set_dirty ();
			  EXPECT_NE (0, s->state ().save_state (""));
			  s->set_clean ();
			  ui->unload_session (false);
			  ::chmod (f.c_str (), 0755);
			  ::chmod (state_of (f).c_str (), 0644);
		  },
		  true },
		{ "a newer format",
		  [&] (std::string const& f) { set_version (f, "99000"); },
		  { { "Loading Error", Gtk::RESPONSE_OK } },
		  loading_error ("written by a newer version"),
		  -1,
		  [&] (std::string const&, SORREL::Session* s) { EXPECT_FALSE (s); },
		  true },
		{ "an older format: told, with the copy kept",
		  [&] (std::string const& f) { set_version (f, "5000"); },
		  { { "", Gtk::RESPONSE_OK } },
		  { "This is a session from an older version of MartenZeta" },
		  0,
		  [&] (std::string const& f, SORREL::Session* s) {
			  ASSERT_TRUE (s);
			  // The copy is named after the old version, as in "….5000" plus the backup suffix,
			  // and has to equal the state file byte for byte. This extra file is why the case
			  // cannot ask for an untouched folder.
			  std::string want = read_file (state_of (f));
			  EXPECT_EQ (want, read_file (state_of (f) + ".5000" + SORREL::backup_suffix));
		  },
		  false },
		{ "a state file that is not XML",
		  [&] (std::string const& f) { write_file (state_of (f), "<Session version=\"6000\" <<< not xml"); },
		  { { "Loading Error", Gtk::RESPONSE_OK } },
		  loading_error ("Could not understand session file"),
		  -1,
		  [&] (std::string const&, SORREL::Session* s) { EXPECT_FALSE (s); },
		  true },
		{ "another sample rate, loaded anyway",
		  [&] (std::string const& f) {
			  // Only the number in the file changes. The engine keeps its rate, so the load sees
			  // 44100 against the 48000 the session was made at.
			  std::string t = read_file (state_of (f));
			  replace_once (t, "sample-rate=\"48000\"", "sample-rate=\"44100\"");
			  write_file (state_of (f), t);
		  },
		  { { "Sample Rate Mismatch", Gtk::RESPONSE_ACCEPT } },
		  { "This session was created with a sample rate of 44100 Hz" },
		  0,
		  [&] (std::string const&, SORREL::Session* s) { EXPECT_TRUE (s); },
		  true },
		{ "open in another program",
		  [&] (std::string const& f) {
			  holder = hold_lock (f);
			  ASSERT_GT (holder, 0);
		  },
		  { { "Loading Error", Gtk::RESPONSE_OK } },
		  loading_error ("is open in martenzeta6-copy-mixer \\(process [0-9]+\\)"),
		  -1,
		  [&] (std::string const&, SORREL::Session* s) {
			  EXPECT_FALSE (s);
			  // The kernel drops the lock when the process dies and its descriptor closes; waitpid
			  // then collects the child so that no zombie stays.
			  kill (holder, SIGKILL);
			  waitpid (holder, nullptr, 0);
		  },
		  true },
		{ "another sample rate, not loaded",
		  [&] (std::string const& f) {
			  std::string t = read_file (state_of (f));
			  replace_once (t, "sample-rate=\"48000\"", "sample-rate=\"44100\"");
			  write_file (state_of (f), t);
		  },
		  { { "Sample Rate Mismatch", Gtk::RESPONSE_REJECT }, { "Loading Error", Gtk::RESPONSE_OK } },
		  { "This session was created with a sample rate of 44100 Hz", "not loaded" },
		  -1,
		  [&] (std::string const&, SORREL::Session* s) { EXPECT_FALSE (s); },
		  true },
	};

	int n = 0;
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		const std::string folder = home + "/case" + std::to_string (n++);
		ASSERT_NO_FATAL_FAILURE (make_base (folder));
		// An assertion inside the damage leaves only that function. This wrapper stops the test
		// there, before a session that was not damaged as meant is loaded.
		ASSERT_NO_FATAL_FAILURE (k.damage (folder));
		::chmod (folder.c_str (), 0755);
		// Taken after the damage, so the comparison shows what the load did and not what the case
		// did.
		const std::string before = tree_of (folder);
		// The mode set just above also undid this case's damage, so it is applied again before the
		// load. The case is recognised by its text: renaming it in the table means renaming it
		// here.
		if (std::string (k.what) == "a folder marked read-only") {
			::chmod (folder.c_str (), 0555);
		}

		Answerer a;
		a.steps = k.steps;
		// n has already moved on, hence the minus one: the first case uses folder "case0" and
		// pictures named "load-problem-0".
		a.name = "load-problem-" + std::to_string (n - 1);
		a.start ();
		EXPECT_EQ (k.result, ui->load_session (folder, "Base"));
		// The load may return before its last message is up or answered, so the remaining steps
		// get time here.
		run_until ([&] { return a.done == a.steps.size (); });
		// Calling front on an empty list does not happen: the text after the check is only
		// evaluated when the check fails.
		EXPECT_TRUE (a.unexpected.empty ()) << a.unexpected.front ();
		ASSERT_EQ (k.steps.size (), a.done) << "every dialog was shown";
		// Fatal, because the loop below indexes the texts by the number of patterns.
		ASSERT_EQ (k.shows.size (), a.texts.size ());
		for (size_t i = 0; i < k.shows.size (); ++i) {
			EXPECT_TRUE (std::regex_search (a.texts[i], std::regex (k.shows[i]))) << a.texts[i];
		}
		// Has to come before the case's check, since several checks save the session or remove
		// files and would change the folder themselves.
		if (k.untouched) {
			::chmod (folder.c_str (), 0755);
			EXPECT_EQ (before, tree_of (folder)) << "the load changed nothing on disk";
		}
		k.check (folder, ui->session ());
		run_pending ();
	}
}

TEST_F (LoadProblems, TheSafetyBackupWritesUnsavedChangesAsidAndIsOfferedAfterACrash)
{
	const std::string folder = home + "/auto";
	ASSERT_NO_FATAL_FAILURE (make_base (folder));
	ASSERT_EQ (0, ui->load_session (folder, "Base"));
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	// Kept to prove later that the backup goes to its own file and leaves this one alone.
	const std::string state = read_file (state_of (folder));
	const std::string pending = folder + "/Base" + SORREL::pending_suffix;
	// The configuration belongs to the whole program and not to the session, so the end of the
	// test sets another interval again.
	SORREL::Config->set_periodic_safety_backup_interval (1);

	s->routes ().new_audio_track (1, 2, 0, 1, "Late");
	ASSERT_TRUE (run_until ([&] { return Glib::file_test (pending, Glib::FILE_TEST_EXISTS); }, 10000))
		<< "written once the period has passed";
	EXPECT_NE (std::string::npos, read_file (pending).find ("name=\"Late\""));
	EXPECT_EQ (state, read_file (state_of (folder))) << "the state file is only written by saving";
	EXPECT_TRUE (s->dirty ());

	/* the program stops here: a copy of the folder as it is */
	const std::string crashed = home + "/crashed";
	// Has to be done while the session is open: closing it removes the pending file that the
	// recovery below needs.
	ASSERT_EQ (0, system (("cp -a " + folder + " " + crashed).c_str ()));

	/* "Just close" throws the changes away, and the backup with them */
	{
		// In a scope of its own, so that its timer is gone before the second Answerer starts; two
		// at once would both act on the same dialogs.
		Answerer a;
		a.steps = { { "Unsaved Session", Gtk::RESPONSE_APPLY } };
		a.start ();
		EXPECT_EQ (0, ui->unload_session (false));
		EXPECT_EQ (1u, a.done);
	}
	EXPECT_FALSE (Glib::file_test (pending, Glib::FILE_TEST_EXISTS));

	Answerer a;
	a.name = "crash-recovery";
	a.steps = { { "Crash Recovery", Gtk::RESPONSE_ACCEPT } };
	a.start ();
	// The copy holds the old state file next to the newer pending one. The dialog's ACCEPT takes
	// the pending one, which alone knows the track "Late".
	ASSERT_EQ (0, ui->load_session (crashed, "Base"));
	EXPECT_EQ (1u, a.done);
	ASSERT_TRUE (ui->session ());
	EXPECT_TRUE (ui->session ()->routes ().route_by_name ("Late")) << "recovered";
	EXPECT_TRUE (ui->session ()->dirty ()) << "and still to be saved";
	SORREL::Config->set_periodic_safety_backup_interval (120);
}

/* last: it stops the engine and starts it at another rate */
TEST_F (LoadProblems, AnotherRateWithASessionOpenWaitsForTheEngineSetupDialog)
{
	const std::string first = home + "/first", second = home + "/second";
	ASSERT_NO_FATAL_FAILURE (make_base (first));
	ASSERT_NO_FATAL_FAILURE (make_base (second));
	{
		std::string t = read_file (state_of (second));
		// Only the second session is changed, so the first loads without a question while the
		// second asks for a rate the engine is not running at.
		replace_once (t, "sample-rate=\"48000\"", "sample-rate=\"44100\"");
		write_file (state_of (second), t);
	}
	/* the start builds the dialog; it sets the engine up as it shows it */
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	EngineControl* ec = ui->engine_dialog_ptr (true);
	ASSERT_TRUE (ec);
	if (!e->running ()) {
		/* run alone: no sound card here, the dummy */
		ec->backend_combo_ref ().set_active_text ("None (Dummy)");
		// The rate at which the first session was saved. No Answerer runs in this test, so a
		// mismatch dialog at that load would have nobody to answer it.
		e->set_sample_rate (48000);
		ASSERT_EQ (0, e->start ());
	}
	ASSERT_EQ (0, ui->load_session (first, "Base"));
	ASSERT_TRUE (ui->session ());

	// Here 0 does not mean that the session is open, only that the load was accepted; it goes on
	// when the dialog is answered.
	EXPECT_EQ (0, ui->load_session (second, "Base")) << "handed to the dialog";
	EXPECT_FALSE (ui->session ()) << "the first is closed, the second not loaded yet";
	EXPECT_FALSE (e->running ()) << "stopped for the new rate";
	run_pending ();
	EXPECT_TRUE (ec->get_visible ());
	screenshot ("engine-setup-for-load");

	/* the user starts the engine at the session's rate */
	ASSERT_EQ (0, e->set_sample_rate (44100));
	ASSERT_EQ (0, e->start ());
	// The answer comes after the engine runs at the new rate, and the events handled next carry
	// out the waiting load. Its rate then matches the second session's 44100.
	ec->response (Gtk::RESPONSE_OK);
	run_pending ();
	ASSERT_TRUE (ui->session ());
	EXPECT_EQ (44100, ui->session ()->sample_rate ());
	EXPECT_FALSE (ec->get_visible ());
}
