/* MixerSpill: the mixer window's spill (its strip pane showing only the
 * strips that feed one VCA or one mix bus) as the strips' spill buttons
 * and the VCA lanes reach it. The mixer installs itself while it lives;
 * before that there is no spill to show or end. GUI thread only. */
#pragma once

#include <boost/shared_ptr.hpp>
#include <sigc++/signal.h>

namespace SORREL {
class Stripable;
}

class MixerSpill
{
public:
	/* none while there is no mixer */
	static MixerSpill* instance () { return _instance; }

	/* an empty stripable: the normal view again */
	virtual void show_spill (boost::shared_ptr<SORREL::Stripable>) = 0;
	/* an empty stripable: true while nothing is spilled */
	virtual bool showing_spill_for (boost::shared_ptr<SORREL::Stripable>) const = 0;
	sigc::signal<void, boost::shared_ptr<SORREL::Stripable>> spill_changed;

protected:
	MixerSpill ();
	virtual ~MixerSpill ();

private:
	static MixerSpill* _instance;
};
