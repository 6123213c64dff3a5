// The "shadow" technique of the deferred models: depth only, into the
// shadow maps of the lights and the sun's cascades. No colour target is
// bound and nothing is sampled.
void main()
{
}
