namespace Inventory;

public class Bag : ZelvaneEngine.Entity
{
	public int Capacity = 12;
}
