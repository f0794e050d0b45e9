// How sure a count of lost requests is: the Wilson score interval of the loss share at 95 %.
// 2 lost of 20 is 10 %, but anything from 2.8 % to 30 % could have given it; a judgement on
// a hop's loss uses the bounds, never the bare share. Pure.
#pragma once

struct LossBounds {
    double low = 0;  // share 0..1
    double high = 1; // share 0..1; nothing sent: nothing known
};

LossBounds LossBoundsOf(int lost, int sent);

// Whether a share of lost requests is clearly larger than another (a two-proportion z test at
// about 99.95 %, one-sided): the hop that loses more than the hops behind it limits its answers.
// Strict, because the verdict asks it of every hop in every round.
bool LosesClearlyMore(int lost, int sent, int otherLost, int otherSent);
// The z score of that test (0 when a side has no requests).
double MoreLossScore(int lost, int sent, int otherLost, int otherSent);
// How much larger the first share of lost requests may be than the second, at most (the upper
// end of the 95 % interval of their difference; share 0..1).
double MoreLossUpper(int lost, int sent, int otherLost, int otherSent);
