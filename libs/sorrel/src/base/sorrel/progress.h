/* Progress: the base of progress receivers of long engine operations,
 * with nested levels (a step of a step reports its own 0..1).
 *
 * Called in the thread of the operation; implementations forward to
 * their own thread. */
#pragma once

#include <algorithm>
#include <list>

namespace SORREL {

class Progress
{
public:
	Progress () {}
	virtual ~Progress () {}

	/* Reports the share done of the current level (0..1). */
	void set_progress (float);
	/* Starts a nested level covering `span` of the current one. */
	void ascend (float span = 1.f);
	void descend ();

	/* The overall share done (0..1). */
	virtual void set_overall_progress (float) = 0;

private:
	struct Level {
		float base;
		float span;
	};
	std::list<Level> _levels;
	float _overall = 0.f;
};

} // namespace SORREL
