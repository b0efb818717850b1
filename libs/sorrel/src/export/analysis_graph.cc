/*
 * Renders playlist ranges or a single audio region into a temporary sound file and measures that
 * file. Both entry points wrap their source in a Reader for render(), which writes it block by
 * block, runs analyse_export_file() on the result and stores the analysis under a free name. A
 * failure adds a line to _errors and leaves earlier results alone, while a cancel ends the work
 * quietly.
 */
#include "sorrel/analysis_graph.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

#include <sndfile.h>

#include "sorrel/audio_region.h"
#include "sorrel/io.h"
#include "sorrel/playlist.h"
#include "sorrel/route.h"
#include "sorrel/session.h"

namespace SORREL {

namespace {

/* rendered in blocks so that progress and cancel come often */
const samplecnt_t block = 8192;

// Removes the file when the scope ends, so each early return in render() cleans up too. An empty
// path means that no file was made.
struct TempFile {
	std::string path;
	~TempFile ()
	{
		if (!path.empty ()) {
			::unlink (path.c_str ());
		}
	}
};

} // namespace

AnalysisGraph::AnalysisGraph (Session* s)
	: _session (s)
{
}

void
AnalysisGraph::analyze_range (boost::shared_ptr<Route> route, boost::shared_ptr<Playlist> pl,
			      std::list<AudioRange> const& ranges)
{
	if (!route || !pl) {
		return;
	}
	// A route without an input, or without audio ports on it, is still rendered as one channel.
	const uint32_t channels = std::max (1u, route->input () ? route->input ()->n_ports ().n_audio () : 1u);
	Reader read = [pl] (Sample* buf, samplepos_t pos, samplecnt_t n, uint32_t c) {
		pl->read (buf, pos, n, c, true);
	};
	int k = 0;
	for (AudioRange const& r : ranges) {
		++k;
		if (_canceled) {
			return;
		}
		std::string name = route->name ();
		// Three ranges on a route named Drums give "Drums (1)" to "Drums (3)"; a lone range keeps
		// the plain name.
		if (ranges.size () > 1) {
			name += " (" + std::to_string (k) + ")";
		}
		render (name, read, channels, r.start, r.length ());
	}
}

void
AnalysisGraph::analyze_region (boost::shared_ptr<AudioRegion> region)
{
	if (!region || _canceled) {
		return;
	}
	Reader read = [region] (Sample* buf, samplepos_t pos, samplecnt_t n, uint32_t c) {
		std::fill (buf, buf + n, 0.f);
		region->read_at (buf, pos, n, c);
	};
	render (region->name (), read, std::max (1u, region->n_channels ()), region->position (), region->length ());
}

void
AnalysisGraph::render (std::string name, Reader const& read, uint32_t channels, samplepos_t start, samplecnt_t length)
{
	if (length <= 0) {
		return;
	}
	/* two ranges or regions of one name keep both results */
	const std::string base = name;
	// With "Drums" and "Drums 2" already stored, the next one becomes "Drums 3".
	for (int n = 2; _results.count (name); ++n) {
		name = base + " " + std::to_string (n);
	}

	const int rate = _session ? (int) _session->sample_rate () : 48000;
	char const* env = std::getenv ("TMPDIR");
	const std::string dir = env && *env ? env : "/tmp";
	TempFile tmp;
	{
		std::string tmpl = dir + "/mz-analysis-XXXXXX";
		std::vector<char> t (tmpl.begin (), tmpl.end ());
		t.push_back ('\0');
		const int fd = ::mkstemp (t.data ());
		if (fd < 0) {
			_errors += name + ": cannot make a temporary file in " + dir + "\n";
			return;
		}
		::close (fd);
		tmp.path = t.data ();
	}

	SF_INFO info {};
	info.channels = (int) channels;
	info.samplerate = rate;
	// Float samples are not clipped at full scale, so peaks above 1.0 still reach the analysis.
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (tmp.path.c_str (), SFM_WRITE, &info);
	if (!sf) {
		_errors += name + ": " + sf_strerror (nullptr) + "\n";
		return;
	}
	std::vector<Sample> one (block);
	std::vector<float> frames ((size_t) block * channels);
	bool ok = true;
	for (samplecnt_t done = 0; done < length && !_canceled;) {
		const samplecnt_t n = std::min (block, length - done);
		for (uint32_t c = 0; c < channels; ++c) {
			std::fill (one.begin (), one.end (), 0.f);
			read (one.data (), start + done, n, c);
			for (samplecnt_t i = 0; i < n; ++i) {
				// Interleaves the channels: with two of them, sample 3 of channel 1 goes to index
				// 7.
				frames[(size_t) i * channels + c] = one[i];
			}
		}
		if (sf_writef_float (sf, frames.data (), n) != n) {
			ok = false;
			break;
		}
		done += n;
		_done += n;
		// The total is raised to at least what is done, so progress cannot pass its end.
		Progress (_done, std::max (_total, _done));
	}
	sf_close (sf);
	// A canceled render holds only part of the audio, so it is dropped without a result or an
	// error.
	if (_canceled) {
		return;
	}
	if (!ok) {
		_errors += name + ": the temporary file could not be written\n";
		return;
	}
	ExportAnalysisPtr a (new ExportAnalysis);
	std::string err;
	if (!analyse_export_file (tmp.path, *a, err)) {
		_errors += name + ": " + err + "\n";
		return;
	}
	_results[name] = a;
}

} // namespace SORREL
