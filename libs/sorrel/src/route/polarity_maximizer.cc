/*
 * Works out which audio channels of a set of routes to invert so that they add up best, using a
 * Vamp plug-in over chosen time ranges. analyse reads the playlists block by block, feeds several
 * plug-in variants, and gathers both their proposals and a matrix of channel correlations.
 * calc_gain then rates any set of polarities from that matrix without reading audio again, so it
 * needs an analysis first. current, apply and the proposals share one flat order: the audio inputs
 * of each route in turn, in the order of the sources.
 */
#include "sorrel/polarity_maximizer.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>

#include <vamp/vamp.h>

#include "kiln/file_utils.h"
#include "kiln/search_path.h"
#include "sorrel/decibels.h"
#include "sorrel/io.h"
#include "sorrel/phase_control.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/route.h"

namespace SORREL {

namespace {

// Used as both step and block size for the plug-in, so successive blocks do not overlap.
const uint32_t block = 4096;

/* the analysis library, loaded for one analysis and closed after it */
struct Library {
	void* handle = nullptr;
	VampPluginDescriptor const* desc = nullptr;

	bool open (std::string const& id)
	{
		std::vector<std::string> libs;
		Kiln::find_files_matching_pattern (libs, Kiln::Searchpath (PluginManager::vamp_search_path ()), "*.so");
		for (std::string const& lib : libs) {
			// Vamp libraries all export the same entry point, so each is loaded with local symbols
			// and asked through its own handle.
			void* h = dlopen (lib.c_str (), RTLD_NOW | RTLD_LOCAL);
			if (!h) {
				continue;
			}
			VampGetPluginDescriptorFunction df =
				(VampGetPluginDescriptorFunction) dlsym (h, "vampGetPluginDescriptor");
			for (unsigned i = 0; df; ++i) {
				VampPluginDescriptor const* d = df (VAMP_API_VERSION, i);
				if (!d) {
					break;
				}
				if (d->identifier && id == d->identifier) {
					// The descriptor lies inside the library, so the handle stays open for as long
					// as desc is in use.
					handle = h;
					desc = d;
					return true;
				}
			}
			dlclose (h);
		}
		return false;
	}
	~Library ()
	{
		if (handle) {
			dlclose (handle);
		}
	}
};

int
parameter_index (VampPluginDescriptor const* d, char const* id)
{
	for (unsigned i = 0; i < d->parameterCount; ++i) {
		if (std::string (d->parameters[i]->identifier) == id) {
			return (int) i;
		}
	}
	return -1;
}

/* a second-order low-pass (RBJ), for the low-emphasis variants */
struct LowPass {
	double b0, b1, b2, a1, a2;
	double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
	LowPass (double hz, double rate)
	{
		// The divisor uses a Q of 1/√2, which gives a flat passband without a peak. Dividing the
		// coefficients by a0 leaves a gain of 1 at 0 Hz.
		const double w = 2 * M_PI * hz / rate, alpha = std::sin (w) / (2 * M_SQRT1_2), c = std::cos (w);
		const double a0 = 1 + alpha;
		b0 = (1 - c) / 2 / a0;
		b1 = (1 - c) / a0;
		b2 = b0;
		a1 = -2 * c / a0;
		a2 = (1 - alpha) / a0;
	}
	// Keeps its history between calls, so each channel needs its own filter, run over its blocks
	// in order.
	float run (float x)
	{
		const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
		x2 = x1;
		x1 = x;
		y2 = y1;
		y1 = y;
		return (float) y;
	}
};

uint32_t
audio_inputs (Route const& r)
{
	return r.input () ? r.input ()->n_ports ().n_audio () : 0;
}

} // namespace

PolarityMaximizer::PolarityMaximizer (SrcList const& srcs, std::list<AudioRange> const& ranges, float rate)
	: _srcs (srcs)
	, _rate (rate)
{
	for (AudioRange const& r : ranges) {
		// Empty ranges are left out, as the block loop in analyse relies on each range giving at
		// least one sample.
		if (r.length () > 0) {
			_ranges.push_back (r);
			_length += r.length ();
		}
	}
	for (Src const& s : _srcs) {
		_channels += s.route ? audio_inputs (*s.route) : 0;
	}
}

std::vector<bool>
PolarityMaximizer::current () const
{
	std::vector<bool> v;
	for (Src const& s : _srcs) {
		if (!s.route) {
			continue;
		}
		boost::shared_ptr<PhaseControl> pc = s.route->phase_control ();
		for (uint32_t c = 0; c < audio_inputs (*s.route); ++c) {
			// A route without a phase control counts as not inverted but still takes up its
			// entries.
			v.push_back (pc && pc->inverted (c));
		}
	}
	return v;
}

void
PolarityMaximizer::apply (std::vector<bool> const& polarities) const
{
	size_t k = 0;
	for (Src const& s : _srcs) {
		if (!s.route) {
			continue;
		}
		boost::shared_ptr<PhaseControl> pc = s.route->phase_control ();
		// k advances even without a phase control, to stay in step with current. If the list is
		// too short, the remaining channels keep their polarity.
		for (uint32_t c = 0; c < audio_inputs (*s.route) && k < polarities.size (); ++c, ++k) {
			if (pc) {
				pc->set_phase_invert (c, polarities[k]);
			}
		}
	}
}

// Compares the power of the summed channels with the sum of their separate powers. Two identical
// channels of energy 1 give sum 4 and own 2 with equal polarity, about +3 dB; with opposite
// polarity the sum is 0 and the result is the floor of -200.
float
PolarityMaximizer::calc_gain (std::vector<bool> const& pol) const
{
	const uint32_t n = _channels;
	if (_corr.size () != (size_t) n * n || pol.size () < n) {
		return -200.f;
	}
	double own = 0, sum = 0;
	for (uint32_t i = 0; i < n; ++i) {
		own += _corr[i * n + i];
		for (uint32_t j = 0; j < n; ++j) {
			sum += (pol[i] == pol[j] ? 1.0 : -1.0) * _corr[i * n + j];
		}
	}
	// A power ratio of 1e-20 is -200 dB, so this bound meets the floor value and keeps zero or
	// negative sums away from the logarithm.
	if (own <= 0 || sum <= own * 1e-20) {
		return -200.f;
	}
	return (float) power_to_dB (sum / own);
}

bool
PolarityMaximizer::analyse (Progress const& progress)
{
	_error.clear ();
	_cancel = false;
	const uint32_t n = _channels;
	for (auto& p : _proposals) {
		p.assign (n, false);
	}
	_corr.assign ((size_t) n * n, 0.0);
	_norm_corr.assign ((size_t) n * n, 0.0);
	if (n == 0 || _length <= 0) {
		return true;
	}

	Library lib;
	if (!lib.open (plugin_id ())) {
		_error = "the polarity analysis \"" + plugin_id () + "\" is not on the Vamp path";
		return false;
	}
	VampPluginDescriptor const* d = lib.desc;
	const int norm_param = parameter_index (d, "norm_t");
	std::vector<VampPluginHandle> plugins;
	for (int v = 0; v < variants; ++v) {
		VampPluginHandle h = d->instantiate (d, _rate);
		if (!h) {
			break;
		}
		plugins.push_back (h);
		// Vamp parameters have to be set before initialise. The variants run through the values 0,
		// 1 and 2 in turn.
		if (norm_param >= 0) {
			d->setParameter (h, norm_param, (float) (v % 3));
		}
		if (!d->initialise (h, n, block, block)) {
			break;
		}
	}
	auto cleanup = [&] () {
		for (VampPluginHandle h : plugins) {
			d->cleanup (h);
		}
	};
	if (plugins.size () != (size_t) variants) {
		_error = "the polarity analysis does not take " + std::to_string (n) + " channels";
		cleanup ();
		return false;
	}

	std::vector<std::vector<float>> plain (n, std::vector<float> (block)), low (n, std::vector<float> (block));
	std::vector<LowPass> filters (n, LowPass (250.0, _rate));
	// The pointers stay valid because the buffers are refilled but never resized.
	std::vector<float const*> in_plain (n), in_low (n);
	for (uint32_t c = 0; c < n; ++c) {
		in_plain[c] = plain[c].data ();
		in_low[c] = low[c].data ();
	}

	/* where the next block starts: a range and the place in it */
	size_t range = 0;
	samplecnt_t in_range = 0;
	struct Piece {
		samplepos_t pos;
		uint32_t offset, cnt;
	};
	std::vector<Piece> pieces;
	for (samplecnt_t done = 0; done < _length;) {
		if (_cancel) {
			_error = "cancelled";
			cleanup ();
			return false;
		}
		const uint32_t cnt = (uint32_t) std::min<samplecnt_t> (block, _length - done);
		/* a block may take the end of one range and the start of the next */
		pieces.clear ();
		// With ranges of 3000 and 5000 samples, the first block takes 3000 from the first and 1096
		// from the second, placed at offset 3000; the next block takes the remaining 3904.
		for (uint32_t filled = 0; filled < cnt;) {
			AudioRange const& r = _ranges[range];
			const uint32_t n = (uint32_t) std::min<samplecnt_t> (cnt - filled, r.length () - in_range);
			pieces.push_back (Piece { r.start + in_range, filled, n });
			filled += n;
			in_range += n;
			if (in_range == r.length ()) {
				++range;
				in_range = 0;
			}
		}
		uint32_t k = 0;
		for (Src const& s : _srcs) {
			if (!s.route) {
				continue;
			}
			for (uint32_t c = 0; c < audio_inputs (*s.route); ++c, ++k) {
				// Clearing first leaves silence after a short last block and for a source without
				// a playlist, as the plug-in is always given full blocks.
				std::fill (plain[k].begin (), plain[k].end (), 0.f);
				if (s.playlist) {
					for (Piece const& p : pieces) {
						s.playlist->read (plain[k].data () + p.offset, p.pos, p.cnt, c, true);
					}
				}
				for (uint32_t i = 0; i < block; ++i) {
					low[k][i] = filters[k].run (plain[k][i]);
				}
			}
		}
		// Sums over the cnt real samples of the unfiltered signal, so calc_gain rates the
		// low-passed variants' proposals on the full signal as well.
		for (uint32_t i = 0; i < n; ++i) {
			for (uint32_t j = 0; j < n; ++j) {
				double s = 0;
				for (uint32_t f = 0; f < cnt; ++f) {
					s += (double) plain[i][f] * plain[j][f];
				}
				_corr[i * n + j] += s;
			}
		}
		// Time counts analysed samples, not session positions, so gaps between ranges vanish. At
		// 48000 Hz, 49152 samples done give 1 s and 24000000 ns.
		const int sec = (int) (done / (samplecnt_t) _rate);
		const int nsec = (int) ((done - sec * (samplecnt_t) _rate) * 1e9 / _rate);
		for (int v = 0; v < variants; ++v) {
			VampFeatureList* fl = d->process (
				plugins[v], (float const* const*) (v < 3 ? in_plain : in_low).data (), sec, nsec);
			// Features returned along the way are not used, but they still have to be given back
			// to the plug-in.
			if (fl) {
				d->releaseFeatureSet (fl);
			}
		}
		done += cnt;
		if (progress) {
			progress (done, _length);
		}
	}

	for (int v = 0; v < variants; ++v) {
		VampFeatureList* fl = d->getRemainingFeatures (plugins[v]);
		/* output 0: one polarity (+1 or -1) per channel */
		if (fl && fl[0].featureCount > 0 && fl[0].features[0].v1.valueCount >= n) {
			float const* vals = fl[0].features[0].v1.values;
			for (uint32_t c = 0; c < n; ++c) {
				_proposals[v][c] = vals[c] < 0.f;
			}
		}
		if (fl) {
			d->releaseFeatureSet (fl);
		}
	}
	cleanup ();

	for (uint32_t i = 0; i < n; ++i) {
		for (uint32_t j = 0; j < n; ++j) {
			// Scales to the range -1 to 1: energies 4 and 9 with a cross sum of 3 give 3 / 6 =
			// 0.5. A silent channel gets 0 throughout, even against itself.
			const double den = std::sqrt (_corr[i * n + i] * _corr[j * n + j]);
			_norm_corr[i * n + j] = den > 0 ? _corr[i * n + j] / den : 0.0;
		}
	}
	return true;
}

} // namespace SORREL
