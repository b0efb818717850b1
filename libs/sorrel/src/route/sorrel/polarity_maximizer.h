/* PolarityMaximizer: proposes a polarity for every audio channel of some
 * tracks that makes their sum loudest, through the project's Vamp
 * analysis "flipscan2" (found on the Vamp search path), in six variants:
 * not normalised, peak- and RMS-normalised, each on the plain signal and
 * on a low-emphasised one. apply() sets a proposal on the routes' phase
 * controls.
 *
 * Channel k counts over the sources in order and, within one, over its
 * route's audio inputs. analyse() reads the playlists over the ranges,
 * one after the other as if they were one (what lies between them stays
 * out), and blocks: call it from a non-audio thread (the GUI's, with a
 * progress callback). */
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "sorrel/types.h"

namespace SORREL {

class Playlist;
class Route;

class PolarityMaximizer
{
public:
	struct Src {
		Src (boost::shared_ptr<Playlist> p, boost::shared_ptr<Route> r)
			: playlist (p)
			, route (r)
		{
		}
		boost::shared_ptr<Playlist> playlist;
		boost::shared_ptr<Route> route;
	};
	typedef std::list<Src> SrcList;

	static constexpr int variants = 6;

	/* (frames read, frames to read: the ranges' summed length) */
	typedef std::function<void (samplecnt_t, samplecnt_t)> Progress;

	/* empty ranges are left out */
	PolarityMaximizer (SrcList const&, std::list<AudioRange> const&, float sample_rate);

	/* false with error() set when the analysis cannot run or was cancelled */
	bool analyse (Progress const& = Progress ());
	void cancel () { _cancel = true; }

	uint32_t n_channels () const { return _channels; }
	/* the ranges' summed length */
	samplecnt_t length () const { return _length; }
	/* true: invert the channel */
	std::vector<bool> const& proposal (int variant) const { return _proposals[variant]; }
	/* the polarities the routes have now */
	std::vector<bool> current () const;

	/* The energy of the sum with these polarities against the channels'
	 * own, in dB: +3 for two equal channels in phase; -200 for silence. */
	float calc_gain (std::vector<bool> const& polarities) const;
	/* the channels' cross-products, normalised, row by row */
	std::vector<double> const& correlation () const { return _norm_corr; }

	/* sets the routes' phase controls */
	void apply (std::vector<bool> const& polarities) const;

	std::string const& error () const { return _error; }

	static std::string plugin_id () { return "flipscan2"; }

private:
	SrcList _srcs;
	std::vector<AudioRange> _ranges;
	samplecnt_t _length = 0;
	float _rate;
	uint32_t _channels = 0;
	std::vector<bool> _proposals[variants];
	std::vector<double> _corr; // raw cross-products, n x n
	std::vector<double> _norm_corr;
	std::string _error;
	std::atomic<bool> _cancel { false };
};

} // namespace SORREL
