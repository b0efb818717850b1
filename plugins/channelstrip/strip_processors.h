// The LADSPA callbacks of the eleven channel-strip processors, one family
// per source file, gathered here for the descriptor table.
//
// instantiate allocates (host set-up thread); activate, run and the meters
// they write run in the engine's processing thread and never block,
// allocate, lock or log. Each instance is run by one thread at a time.
#pragma once

#include <ladspa.h>

namespace strip {

// input_stages.cc
LADSPA_Handle channel_pre_instantiate(const LADSPA_Descriptor* d, unsigned long rate);
void channel_pre_activate(LADSPA_Handle h);
void channel_pre_run(LADSPA_Handle h, unsigned long n);
LADSPA_Handle marten_pre_instantiate(const LADSPA_Descriptor* d, unsigned long rate);
void marten_pre_activate(LADSPA_Handle h);
void marten_pre_run(LADSPA_Handle h, unsigned long n);
LADSPA_Handle master_pre_instantiate(const LADSPA_Descriptor* d, unsigned long rate);
void master_pre_activate(LADSPA_Handle h);
void master_pre_run(LADSPA_Handle h, unsigned long n);

// channel_eq.cc
LADSPA_Handle channel_eq_instantiate(const LADSPA_Descriptor* d, unsigned long rate);
void channel_eq_activate(LADSPA_Handle h);
void channel_eq_run(LADSPA_Handle h, unsigned long n);

// tone_eq.cc
LADSPA_Handle marten_eq_instantiate(const LADSPA_Descriptor* d, unsigned long rate);
void marten_eq_activate(LADSPA_Handle h);
void marten_eq_run(LADSPA_Handle h, unsigned long n);
LADSPA_Handle master_eq_instantiate(const LADSPA_Descriptor* d, unsigned long rate);
void master_eq_activate(LADSPA_Handle h);
void master_eq_run(LADSPA_Handle h, unsigned long n);

// compressors.cc
LADSPA_Handle channel_comp_instantiate(const LADSPA_Descriptor* d, unsigned long rate);
void channel_comp_activate(LADSPA_Handle h);
void channel_comp_run(LADSPA_Handle h, unsigned long n);
LADSPA_Handle marten_comp_instantiate(const LADSPA_Descriptor* d, unsigned long rate);
void marten_comp_activate(LADSPA_Handle h);
void marten_comp_run(LADSPA_Handle h, unsigned long n);
LADSPA_Handle master_comp_instantiate(const LADSPA_Descriptor* d, unsigned long rate);
void master_comp_activate(LADSPA_Handle h);
void master_comp_run(LADSPA_Handle h, unsigned long n);

// master_post.cc
LADSPA_Handle master_post_instantiate(const LADSPA_Descriptor* d, unsigned long rate);
void master_post_activate(LADSPA_Handle h);
void master_post_run(LADSPA_Handle h, unsigned long n);
void master_post_cleanup(LADSPA_Handle h);

// pan_amp_sum.cc
LADSPA_Handle pan_amp_sum_instantiate(const LADSPA_Descriptor* d, unsigned long rate);
void pan_amp_sum_activate(LADSPA_Handle h);
void pan_amp_sum_run(LADSPA_Handle h, unsigned long n);

}  // namespace strip
