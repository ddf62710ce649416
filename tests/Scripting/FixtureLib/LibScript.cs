namespace FixtureLib;

// Lives in a game library: the app assembly may use it, but it is never a script class itself.
public class LibScript : ZelvaneEngine.Entity
{
	public static string Greeting => "from the library";
}
