/* martenzeta6-export: renders the session range of a session, taken from
 * the master bus outputs, into one WAV file. */

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <libintl.h>

#define _(Text) dgettext ("SORRELUTILS", Text)

#include <glibmm/miscutils.h>

#include "kiln/enumwriter.h"
#include "kiln/error.h"
#include "kiln/file_utils.h"
#include "kiln/receiver.h"
#include "kiln/xml++.h"

#include "sorrel/audioengine.h"
#include "sorrel/disk_reader.h"
#include "sorrel/export_broadcast_info.h"
#include "sorrel/export_channel.h"
#include "sorrel/export_channel_configuration.h"
#include "sorrel/export_filename.h"
#include "sorrel/export_format_base.h"
#include "sorrel/export_format_specification.h"
#include "sorrel/export_handler.h"
#include "sorrel/export_status.h"
#include "sorrel/export_timespan.h"
#include "sorrel/io.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_routes.h"
#include "sorrel/track.h"

#include <martenzeta_version.h>

#include "common.h"

using namespace std;
using namespace SORREL;

struct ExportSettings {
	ExportSettings ()
		: _samplerate (0)
		, _sample_format (ExportFormatBase::SF_16)
		, _normalize (false)
		, _bwf (false)
	{
	}

	std::string samplerate () const
	{
		stringstream ss;
		ss << _samplerate;
		return ss.str ();
	}

	std::string sample_format () const
	{
		return Kiln::EnumWriter::instance ().write (typeid (ExportFormatBase::SampleFormat).name (),
							    (int) _sample_format);
	}

	std::string normalize () const { return _normalize ? "true" : "false"; }
	std::string bwf () const { return _bwf ? "true" : "false"; }

	int _samplerate;
	ExportFormatBase::SampleFormat _sample_format;
	bool _normalize;
	bool _bwf;
};

/* The export has failed: the engine's reason, or the missing master bus. */
static bool export_failed = false;

/* The engine's errors on standard error: one that changes what is heard
 * (a session script refused or removed) must not pass unsaid, while its
 * warnings and notes stay unprinted. */
class ErrorPrinter : public Receiver
{
public:
	ErrorPrinter () { listen_to (Kiln::error); }
	~ErrorPrinter () override { hangup (); }

protected:
	void receive (Transmitter::Channel, char const* msg) override { cerr << msg << endl; }
};

static bool
any_region (Session const& session)
{
	for (auto const& r : *session.routes ().get_routes ()) {
		boost::shared_ptr<Track> t = boost::dynamic_pointer_cast<Track> (r);
		if (t && t->playlist () && !t->playlist ()->empty ()) {
			return true;
		}
	}
	return false;
}

static int
export_session (Session* session, std::string outfile, ExportSettings const& settings)
{
	/* The engine keeps the export handler and status beside the session. */
	ExportHandlerPtr handler = get_export_handler (*session);
	ExportTimespanPtr tsp = handler->add_timespan ();
	boost::shared_ptr<ExportChannelConfiguration> ccp = handler->add_channel_config ();
	boost::shared_ptr<SORREL::ExportFilename> fnp = handler->add_filename ();
	boost::shared_ptr<SORREL::BroadcastInfo> b;

	XMLTree tree;

	/* clang-format off */
	tree.read_buffer (std::string (
"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
"<ExportFormatSpecification name=\"UTIL-WAV-EXPORT\" id=\"b1280899-0459-4aef-9dc9-7e2277fa6d24\">"
"  <Encoding id=\"F_WAV\" type=\"T_Sndfile\" extension=\"wav\" name=\"WAV\" has-sample-format=\"true\" channel-limit=\"256\"/>"
"  <SampleRate rate=\""+ settings.samplerate () +"\"/>"
"  <SRCQuality quality=\"SRC_SincBest\"/>"
"  <EncodingOptions>"
"    <Option name=\"sample-format\" value=\""+ settings.sample_format () +"\"/>"
"    <Option name=\"dithering\" value=\"D_None\"/>"
"    <Option name=\"tag-metadata\" value=\"true\"/>"
"    <Option name=\"tag-support\" value=\"false\"/>"
"    <Option name=\"broadcast-info\" value=\""+ settings.bwf () +"\"/>"
"  </EncodingOptions>"
"  <Processing>"
"    <Normalize enabled=\""+ settings.normalize () +"\" target=\"0\"/>"
"    <Silence>"
"      <Start>"
"        <Trim enabled=\"false\"/>"
"        <Add enabled=\"false\">"
"          <Duration format=\"Timecode\" hours=\"0\" minutes=\"0\" seconds=\"0\" frames=\"0\"/>"
"        </Add>"
"      </Start>"
"      <End>"
"        <Trim enabled=\"false\"/>"
"        <Add enabled=\"false\">"
"          <Duration format=\"Timecode\" hours=\"0\" minutes=\"0\" seconds=\"0\" frames=\"0\"/>"
"        </Add>"
"      </End>"
"    </Silence>"
"  </Processing>"
"</ExportFormatSpecification>"
	));
	/* clang-format on */

	boost::shared_ptr<ExportFormatSpecification> fmp = handler->add_format (*tree.root ());
	if (!fmp) {
		cerr << "Export failed: the export format was refused" << endl;
		export_failed = true;
		return -1;
	}

	/* set up range */
	samplepos_t start, end;
	start = session->ranges ().current_start_sample ();
	end = session->ranges ().current_end_sample ();
	if ((!session->locations ()->session_range_location () || end <= start) && any_region (*session)) {
		/* an empty file would pass for the export of what the tracks hold */
		cerr << "Export failed: the session \"" << session->name ()
		     << "\" has regions but no session range (a start and an end): nothing was exported" << endl;
		export_failed = true;
		return -1;
	}
	tsp->set_range (start, end);
	tsp->set_range_id ("session");

	/* add master outs as default */
	IO* master_out = session->routes ().master_out () ? session->routes ().master_out ()->output ().get () : 0;
	if (!master_out) {
		Kiln::warning << _ ("Export Util: No Master Out Ports to Connect for Audio Export") << endmsg;
		/* The message streams are not printed by this tool; say it here. */
		cerr << "Export Util: No Master Out Ports to Connect for Audio Export" << endl;
		export_failed = true;
		return -1;
	}

	for (uint32_t n = 0; n < master_out->n_ports ().n_audio (); ++n) {
		PortExportChannel* channel = new PortExportChannel ();
		channel->add_port (master_out->audio (n));
		ExportChannelPtr chan_ptr (channel);
		ccp->register_channel (chan_ptr);
	}

	/* output filename */
	if (outfile.empty ()) {
		tsp->set_name ("session");
	} else {
		std::string dirname = Glib::path_get_dirname (outfile);
		std::string basename = Glib::path_get_basename (outfile);

		if (basename.size () > 4 && !basename.compare (basename.size () - 4, 4, ".wav")) {
			basename = Kiln::basename_nosuffix (basename);
		}

		fnp->set_folder (dirname);
		tsp->set_name (basename);
	}

	/* set broadcast info */
	if (settings._bwf) {
		b.reset (new BroadcastInfo);
		b->set_from_session (*session, tsp->get_start ());
	}

	cout << "* Writing " << Glib::build_filename (fnp->get_folder (), tsp->name () + ".wav") << endl;

	/* output */
	fnp->set_timespan (tsp);
	fnp->include_label = false;

	/* do audio export */
	fmp->set_soundcloud_upload (false);
	handler->add_export_config (tsp, ccp, fmp, fnp, b);
	handler->do_export ();

	boost::shared_ptr<SORREL::ExportStatus> status = get_export_status (*session);
	AudioEngine* engine = AudioEngine::instance ();

	while (status->running ()) {
		/* the handler gives up on an engine that stopped; never outwait it */
		if (!status->aborted () && !status->has_errors () &&
		    (!engine || !engine->running () || engine->has_died ())) {
			status->add_error ("the engine stopped during the export");
			status->abort (true);
		}
		double progress = 0.0;
		switch (status->active_job) {
		case ExportStatus::Exporting:
			if (status->total_samples_current_timespan > 0) {
				progress = status->processed_samples_current_timespan /
					   (float) status->total_samples_current_timespan;
			}
			printf ("* Exporting Audio %.1f%%  \r", 100. * progress);
			break;
		case ExportStatus::Normalizing:
			if (status->total_normalize_cycles > 0) {
				progress = (float) status->current_normalize_cycle / status->total_normalize_cycles;
			}
			printf ("* Normalizing %.1f%%      \r", 100. * progress);
			break;
		default:
			printf ("* Exporting...            \r");
			break;
		}
		fflush (stdout);
		/* Report once a second, but do not sit out the rest of the second
		 * once the export has ended. */
		for (int i = 0; i < 100 && status->running (); ++i) {
			usleep (10000);
		}
	}
	printf ("\n");

	if (status->aborted () || status->has_errors ()) {
		/* The engine's reason; a failed export must not look like one that worked. */
		cerr << "Export failed: " << (status->has_errors () ? status->errors () : std::string ("aborted"))
		     << endl;
		export_failed = true;
	}

	status->finish (ExportStatus::TRS_UI);
	if (export_failed) {
		return -1;
	}

	printf ("* Done.\n");
	return 0;
}

static void
usage ()
{
	printf ("martenzeta6-export - export a MartenZeta session from the commandline.\n\n");
	printf ("Usage: martenzeta6-export [ OPTIONS ] <session-dir> <session/snapshot-name>\n\n");
	printf ("Options:\n\
  -b, --bitdepth <depth>     set export-format (16, 24, 32, float)\n\
  -B, --broadcast            include broadcast wave header\n\
  -h, --help                 display this help and exit\n\
  -n, --normalize            normalize signal level (to 0dBFS)\n\
  -o, --output  <file>       export output file name\n\
  -s, --samplerate <rate>    samplerate to use\n\
  -V, --version              print version information and exit\n\
\n");
	printf ("\n\
This tool exports the session-range of a given MartenZeta session to a wave file,\n\
using the master-bus outputs.\n\
By default a 16bit signed .wav file at session-rate is exported.\n\
If the no output-file is given, the session's export dir is used.\n\
\n\
Note: the tool expects a session-name without .sorrel file-name extension.\n\
\n");
	printf ("Report bugs to the MartenZeta issue tracker.\n"
		"Website: the MartenZeta project pages.\n\n");
	::exit (EXIT_SUCCESS);
}

int
main (int argc, char* argv[])
{
	ExportSettings settings;
	std::string outfile;

	const char* optstring = "b:Bhno:s:V";

	const struct option longopts[] = { { "bitdepth", 1, 0, 'b' }, { "broadcast", 0, 0, 'B' },
					   { "help", 0, 0, 'h' },     { "normalize", 0, 0, 'n' },
					   { "output", 1, 0, 'o' },   { "samplerate", 1, 0, 's' },
					   { "version", 0, 0, 'V' },  { 0, 0, 0, 0 } };

	opterr = 0;
	int c = 0;
	while (EOF != (c = getopt_long (argc, argv, optstring, longopts, (int*) 0))) {
		switch (c) {
		case 'b': {
			int depth = 0;
			if (SessionUtils::option_number (optarg, 16, 16, depth)) {
				settings._sample_format = ExportFormatBase::SF_16;
			} else if (SessionUtils::option_number (optarg, 24, 24, depth)) {
				settings._sample_format = ExportFormatBase::SF_24;
			} else if (SessionUtils::option_number (optarg, 32, 32, depth)) {
				settings._sample_format = ExportFormatBase::SF_32;
			} else if (0 == strcmp (optarg, "float")) {
				settings._sample_format = ExportFormatBase::SF_Float;
			} else {
				fprintf (stderr, "Invalid Bit Depth\n");
				::exit (EXIT_FAILURE);
			}
		} break;

		case 'B':
			settings._bwf = true;
			break;

		case 'h':
			usage ();
			break;

		case 'n':
			settings._normalize = true;
			break;

		case 'o':
			outfile = optarg;
			break;

		case 's':
			if (!SessionUtils::option_number (optarg, 8000, 192000, settings._samplerate)) {
				fprintf (stderr, "Invalid Samplerate\n");
				::exit (EXIT_FAILURE);
			}
			break;

		case 'V':
			printf ("sorrel-utils version %s\n\n", MARTENZETA_VERSION);
			printf ("Copyright (C) the MartenZeta authors\n");
			exit (EXIT_SUCCESS);
			break;

		default:
			cerr << "Error: unrecognized option. See --help for usage information.\n";
			::exit (EXIT_FAILURE);
			break;
		}
	}

	if (optind + 2 > argc) {
		cerr << "Error: Missing parameter. See --help for usage information.\n";
		::exit (EXIT_FAILURE);
	}

	SessionUtils::init (false);
	/* a render reads the playlists itself: no playback rings beyond a
	 * chunk a channel */
	DiskReader::set_rings_grow (false);
	ErrorPrinter errors;
	Session* s = SessionUtils::load_session (argv[optind], argv[optind + 1]);

	/* what the load made up for (a file cut short or swapped, a value it
	 * could not read) is said, and the export is not what the session
	 * holds: it is written, and the status says so */
	for (std::string const& r : s->load_repairs ()) {
		cerr << "Repaired while loading: " << r << endl;
		export_failed = true;
	}

	if (settings._samplerate == 0) {
		settings._samplerate = s->nominal_sample_rate ();
	}

	/* named by the loader; the file is made as the GUI makes it then, but
	 * does not sound as the session does */
	const bool plugins_missing = !s->media ().unknown_processors ().empty ();

	export_session (s, outfile, settings);

	if (plugins_missing && !export_failed) {
		cerr << "Error: the export was made without the plug-ins named above" << endl;
	}

	SessionUtils::unload_session (s);
	SessionUtils::cleanup ();

	return export_failed || plugins_missing ? 1 : 0;
}
